#include <gtest/gtest.h>

#include <termios.h>

#include <chrono>
#include <string>
#include <vector>

#include "sequencer/UpdateSequencer.h"
#include "serial/SerialPort.h"
#include "serial/WireObserver.h"
#include "support/EchoingPeer.h"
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
  SerialPort port;
  UpdateSequencer seq(port, TickClock::system());
  seq.setPort(pty.port());
  SpeedAtSend observer(pty);
  seq.setWireObserver(&observer);

  seq.releaseRadio();

  ASSERT_EQ(pty.readMaster(1, 1000), std::vector<uint8_t>{0x06});
  EXPECT_TRUE(pty.readMaster(1, 50).empty()) << "more than the one byte";
  EXPECT_EQ(observer.speeds, std::vector<speed_t>{B38400});
}

// A radio that echoes every byte and whose side keeps the terminal open:
// after the update question is declined (the window's "No", the command
// line's, Ctrl-C before writing all release the radio this way), the line
// carries the version request and the release byte and nothing else, all
// while the terminal is raw at 38400 baud. A port put back to its cooked
// settings before the release byte's echo is in sends that echo back as
// "^F", and the radio echoes it again, for as long as the line stays open.
TEST(ReleaseRadioTest, LineStaysQuietAfterTheQuestionIsDeclined) {
  EnsureQtApp();
  PtyPort pty(7);
  EchoingPeer peer(pty);
  SeqRunner runner(QString::fromStdString(pty.directory()), pty.port());
  ASSERT_TRUE(runner.SettleIdle());
  ASSERT_EQ(runner.Run(false), std::vector<Event>{Event::ConfirmUpdate});

  runner.sequencer().releaseRadio();

  const std::vector<EchoingPeer::Arrival> arrivals = peer.finish(std::chrono::milliseconds(300));
  EXPECT_EQ(releaseFaults(arrivals), std::vector<std::string>{}) << arrivals.size() << " bytes arrived";
}

}  // namespace
