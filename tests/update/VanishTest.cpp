#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <optional>

#include "update/UpdateFixture.h"

namespace {

// The last bytes sent before the failure, and when.
class SendClock : public WireObserver {
 public:
  void bytesSent(std::span<const uint8_t>) override { lastSent = std::chrono::steady_clock::now(); }
  void bytesReceived(std::span<const uint8_t>) override {}
  std::chrono::steady_clock::time_point lastSent;
};

class VanishTest : public UpdateFixture {};

// A radio that vanishes in the middle of a frame is told as a port that
// went away at once, not after the 8000 ms the frame's answer may take.
TEST_F(VanishTest, IsToldLongBeforeTheReplyTimeOut) {
  ASSERT_TRUE(radio_.start(firmware().LoadOptions() +
                           QStringList{"--older", "ifdsp", "--vanish-at", "ifdsp:5", "--no-return"}));
  SendClock clock;
  seq().setWireObserver(&clock);
  std::optional<std::chrono::steady_clock::time_point> failedAt;
  runner_.onTick = [&](SequencerState, SequencerState) {
    if (!failedAt && seq().failure().event == Event::WriteFailed) failedAt = std::chrono::steady_clock::now();
  };
  runner_.Run(true);
  seq().setWireObserver(nullptr);
  ASSERT_TRUE(failedAt);
  EXPECT_EQ(seq().failure().line(), "IF DSP, writing block 0x0400: the port went away (Input/output error)");
  const auto toldAfter = std::chrono::duration_cast<std::chrono::milliseconds>(*failedAt - clock.lastSent);
  std::cout << "told " << toldAfter.count() << " ms after the last byte sent\n";
  // A loaded machine may be slow to run the ticks; the time-out is far off.
  EXPECT_LT(toldAfter.count(), 2000);
}

}  // namespace
