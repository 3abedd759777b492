#include <gtest/gtest.h>

#include <termios.h>

#include <vector>

#include "sequencer/UpdateSequencer.h"
#include "serial/WireObserver.h"
#include "support/PtyPort.h"
#include "update/SeqRunner.h"

namespace {

// The line speed the terminal has at the moment each sent byte reaches it.
class SpeedAtSend : public WireObserver {
 public:
  explicit SpeedAtSend(const PtyPort& pty) : pty_(pty) {}

  void bytesSent(std::span<const uint8_t> bytes) override {
    const termios line = pty_.slaveSettings();
    speeds.insert(speeds.end(), bytes.size(), cfgetospeed(&line));
  }
  void bytesReceived(std::span<const uint8_t>) override {}

  std::vector<speed_t> speeds;

 private:
  const PtyPort& pty_;
};

// The byte that tells the boot loader the user left goes out at the link
// speed, not at the 9600 baud the port opens with.
TEST(ReleaseRadioTest, SendsTheLeaveByteAt38400Baud) {
  EnsureQtApp();
  PtyPort pty(7);
  UpdateSequencer seq;
  seq.setPort(pty.port());
  SpeedAtSend observer(pty);
  seq.setWireObserver(&observer);

  seq.releaseRadio();

  ASSERT_EQ(pty.readMaster(1, 1000), std::vector<uint8_t>{0x06});
  EXPECT_TRUE(pty.readMaster(1, 50).empty()) << "more than the one byte";
  EXPECT_EQ(observer.speeds, std::vector<speed_t>{B38400});
}

}  // namespace
