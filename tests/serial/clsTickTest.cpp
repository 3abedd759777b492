#include "serial/clsTick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/TickCount.h"

namespace {

// Drives the tick count by hand so that no test sleeps.
class clsTickTest : public testing::Test {
 protected:
  clsTickTest() { platform::setTickSource([this] { return now; }); }
  ~clsTickTest() override { platform::setTickSource({}); }
  uint32_t now = 1000;
};

TEST_F(clsTickTest, NeverStartedIsExpired) {
  clsTick tick;
  EXPECT_EQ(tick.Remaining(), 0u);
}

TEST_F(clsTickTest, StartZeroExpiresAtOnceAndStaysDisarmed) {
  clsTick tick;
  tick.Start(0);
  EXPECT_EQ(tick.Remaining(), 0u);
  now -= 10;  // even a clock that seems to go back does not re-arm it
  EXPECT_EQ(tick.Remaining(), 0u);
}

TEST_F(clsTickTest, CountsDownAndStaysExpiredUntilRestarted) {
  clsTick tick;
  tick.Start(5000);
  now += 1200;
  EXPECT_EQ(tick.Remaining(), 3800u);
  now += 3799;
  EXPECT_EQ(tick.Remaining(), 1u);
  now += 1;
  EXPECT_EQ(tick.Remaining(), 0u);
  // Disarmed: a counter that comes round again does not bring it back.
  now -= 4000;
  EXPECT_EQ(tick.Remaining(), 0u);
  tick.Start(100);
  EXPECT_EQ(tick.Remaining(), 100u);
}

TEST_F(clsTickTest, RestartWhileRunningCountsFromTheNewStart) {
  clsTick tick;
  tick.Start(1000);
  now += 900;
  tick.Start(1000);
  now += 900;
  EXPECT_EQ(tick.Remaining(), 100u);
}

TEST_F(clsTickTest, ElapsedTimeIsRightAcrossACounterWrap) {
  clsTick tick;
  now = 0xFFFFFFFFu - 255;  // 256 ms before the wrap
  tick.Start(1000);
  now = 256;                // 256 ms after it
  EXPECT_EQ(tick.Remaining(), 488u);
  now = 744;
  EXPECT_EQ(tick.Remaining(), 0u);
}

TEST(TickCount, FollowsTheMonotonicClock) {
  const uint32_t before = platform::tickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint32_t elapsed = platform::tickCount() - before;
  EXPECT_GE(elapsed, 20u);
  EXPECT_LT(elapsed, 60000u);
}

}  // namespace
