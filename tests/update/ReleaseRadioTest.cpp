#include <gtest/gtest.h>

#include <termios.h>

#include <chrono>
#include <thread>
#include <vector>

#include "sequencer/UpdateSequencer.h"
#include "support/PtyPort.h"
#include "update/SeqRunner.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct SpeedSample {
  Clock::time_point at;
  speed_t speed;
};

// The byte that tells the boot loader the user left goes out at the link
// speed, not at the 9600 baud the port opens with.
TEST(ReleaseRadioTest, SendsTheLeaveByteAt38400Baud) {
  EnsureQtApp();
  PtyPort pty(7);
  UpdateSequencer seq;
  seq.setPort(pty.port());

  std::vector<SpeedSample> samples;
  std::vector<uint8_t> received;
  Clock::time_point arrival;
  std::thread watcher([&] {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(3);
    while (received.empty() && Clock::now() < end) {
      const termios line = pty.slaveSettings();
      samples.push_back({Clock::now(), cfgetospeed(&line)});
      received = pty.readMaster(1, 1);
    }
    arrival = Clock::now();
  });
  std::this_thread::sleep_for(milliseconds(20));
  seq.releaseRadio();
  watcher.join();

  ASSERT_EQ(received, std::vector<uint8_t>{0x06});
  EXPECT_TRUE(pty.readMaster(1, 50).empty()) << "more than the one byte";
  // The port was at the link speed throughout the flush before the byte.
  int seen = 0;
  for (const SpeedSample& s : samples) {
    if (s.at < arrival - milliseconds(60) || s.at > arrival - milliseconds(5)) continue;
    EXPECT_EQ(s.speed, static_cast<speed_t>(B38400));
    ++seen;
  }
  EXPECT_GT(seen, 10);
}

}  // namespace
