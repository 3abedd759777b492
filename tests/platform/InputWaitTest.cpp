#include "platform/InputWait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/PseudoTerminal.h"
#include "platform/SerialDevice.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Pause = platform::InputWait::Pause;

// Far longer than any pause below should last on a loaded machine: a pause
// that reaches it did not end early.
constexpr milliseconds kLong(10000);
constexpr milliseconds kEarly(5000);

milliseconds timed(platform::InputWait& wait, const Pause& pause) {
  const auto start = Clock::now();
  wait.pause(pause);
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

class InputWaitOnPty : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.path().empty());
    openRaw();
  }
  // Raw, so that every byte counts at once.
  void openRaw() {
    ASSERT_TRUE(device.open(pty.path()));
    platform::SerialConfig config;
    config.baudRate = 38400;
    ASSERT_TRUE(device.configure(config));
  }
  platform::InputWait& wait() { return device.inputWait(); }
  void send(uint8_t byte) const { ASSERT_EQ(write(pty.master(), &byte, 1), 1); }
  // Sends `count` bytes, one every `gap`, from another thread.
  std::thread sendLater(int count, milliseconds gap) const {
    return std::thread([this, count, gap] {
      for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(gap);
        send(static_cast<uint8_t>(i));
      }
    });
  }
  // Until the device has counted `count` bytes.
  void awaitQueued(uint32_t count) {
    for (int i = 0; i < 1000 && device.inQueue().value_or(0) < count; ++i) std::this_thread::sleep_for(milliseconds(1));
    ASSERT_EQ(device.inQueue(), count);
  }

  PseudoTerminal pty;
  platform::SerialDevice device;
};

// Pauses that nothing may end early: they last their bound.
TEST_F(InputWaitOnPty, PauseWithNothingToEndItLastsItsBound) {
  struct Case {
    const char* what;
    bool open;
    std::optional<uint32_t> awaited;
    int waiting;  // bytes already in the port
  };
  const Case cases[] = {
      {"a closed port", false, 0, 0},
      {"a plain pause with a byte waiting", true, std::nullopt, 1},
      {"an open port that stays silent", true, 0, 0},
      {"an echo that never completes", true, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < c.waiting; ++i) send(0x55);
    if (c.waiting > 0) awaitQueued(static_cast<uint32_t>(c.waiting));
    if (!c.open) device.close();
    wait().pause({milliseconds(0), std::nullopt});  // empties the wake of open or close
    EXPECT_GE(timed(wait(), {milliseconds(40), c.awaited}), milliseconds(40));
    if (!c.open) openRaw();
    device.purge();
  }
}

TEST_F(InputWaitOnPty, FirstByteOfAnAnswerEndsThePause) {
  wait().pause({milliseconds(0), std::nullopt});
  std::thread radio = sendLater(1, milliseconds(50));
  const milliseconds took = timed(wait(), {kLong, 0});
  radio.join();
  EXPECT_GE(took, milliseconds(40));
  EXPECT_LT(took, kEarly);
  EXPECT_EQ(device.inQueue(), 1u);
}

TEST_F(InputWaitOnPty, EchoPauseEndsOnlyOnceTheWholeEchoHasCome) {
  wait().pause({milliseconds(0), std::nullopt});
  constexpr int kEcho = 40;
  std::thread radio = sendLater(kEcho, milliseconds(2));
  const milliseconds took = timed(wait(), {kLong, kEcho});
  const std::optional<uint32_t> queued = device.inQueue();
  radio.join();
  EXPECT_LT(took, kEarly);
  EXPECT_EQ(queued, uint32_t{kEcho});
}

// Bytes the update has not taken leave the port readable: the pause looks
// again after a millisecond instead of returning at once, over and over.
TEST_F(InputWaitOnPty, BytesNotTakenMakeAShortPauseNotASpin) {
  send(0x06);
  awaitQueued(1);
  wait().pause({milliseconds(0), std::nullopt});
  const milliseconds took = timed(wait(), {kLong, 0});
  EXPECT_GE(took, milliseconds(1));
  EXPECT_LT(took, kEarly);
}

TEST_F(InputWaitOnPty, PeerThatHungUpMakesAShortPauseNotASpin) {
  wait().pause({milliseconds(0), std::nullopt});
  pty.hangUp();
  const milliseconds took = timed(wait(), {kLong, 0});
  EXPECT_GE(took, milliseconds(1));
  EXPECT_LT(took, kEarly);
}

// A stop request, or the opening or closing of the port, ends the pause
// under way, or the next one when none is.
TEST_F(InputWaitOnPty, WakeEndsThePauseUnderWayOrTheNext) {
  struct Case {
    const char* what;
    std::optional<uint32_t> awaited;
  };
  const Case cases[] = {{"a plain pause", std::nullopt}, {"a pause that watches the port", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wait().pause({milliseconds(0), std::nullopt});
    std::thread stopper([this] {
      std::this_thread::sleep_for(milliseconds(30));
      wait().wake();
    });
    EXPECT_LT(timed(wait(), {kLong, c.awaited}), kEarly);
    stopper.join();
    wait().wake();
    EXPECT_LT(timed(wait(), {kLong, c.awaited}), kEarly);
  }
}

TEST_F(InputWaitOnPty, ClosingThePortEndsAPauseThatWatchesIt) {
  wait().pause({milliseconds(0), std::nullopt});
  std::optional<milliseconds> took;
  std::thread worker([this, &took] { took = timed(wait(), {kLong, 0}); });
  std::this_thread::sleep_for(milliseconds(30));
  const auto start = Clock::now();
  device.close();
  EXPECT_LT(Clock::now() - start, kEarly);
  worker.join();
  ASSERT_TRUE(took);
  EXPECT_LT(*took, kEarly);
}

TEST(LineByteTime, StartDataParityAndStopBitsAtTheBaudRate) {
  struct Case {
    uint32_t baud;
    uint8_t byteSize;
    platform::SerialParity parity;
    platform::SerialStopBits stopBits;
    std::chrono::nanoseconds expected;
  };
  const Case cases[] = {
      {38400, 8, platform::SerialParity::None, platform::SerialStopBits::One, std::chrono::nanoseconds(260416)},
      {9600, 8, platform::SerialParity::Even, platform::SerialStopBits::Two, std::chrono::nanoseconds(1250000)},
      {9600, 7, platform::SerialParity::None, platform::SerialStopBits::OneAndHalf, std::chrono::nanoseconds(1041666)},
  };
  for (const Case& c : cases) {
    platform::SerialConfig config;
    config.baudRate = c.baud;
    config.byteSize = c.byteSize;
    config.parity = c.parity;
    config.stopBits = c.stopBits;
    EXPECT_EQ(platform::lineByteTime(config), c.expected) << c.baud << " baud, " << int(c.byteSize) << " bits";
  }
}

}  // namespace
