#include "serial/Deadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/ManualClock.h"

namespace {

// Drives the tick count by hand so that no test sleeps.
class DeadlineTest : public testing::Test {
 protected:
  ManualClock clock_;
  uint32_t& now = clock_.now;
};

TEST_F(DeadlineTest, NeverStartedIsExpired) {
  Deadline tick;
  EXPECT_EQ(tick.remaining(), 0u);
}

TEST_F(DeadlineTest, StartZeroExpiresAtOnceAndStaysDisarmed) {
  Deadline tick;
  tick.start(0);
  EXPECT_EQ(tick.remaining(), 0u);
  now -= 10;  // even a clock that seems to go back does not re-arm it
  EXPECT_EQ(tick.remaining(), 0u);
}

TEST_F(DeadlineTest, CountsDownAndStaysExpiredUntilRestarted) {
  Deadline tick;
  tick.start(5000);
  now += 1200;
  EXPECT_EQ(tick.remaining(), 3800u);
  now += 3799;
  EXPECT_EQ(tick.remaining(), 1u);
  now += 1;
  EXPECT_EQ(tick.remaining(), 0u);
  // Disarmed: a counter that comes round again does not bring it back.
  now -= 4000;
  EXPECT_EQ(tick.remaining(), 0u);
  tick.start(100);
  EXPECT_EQ(tick.remaining(), 100u);
}

TEST_F(DeadlineTest, RestartWhileRunningCountsFromTheNewStart) {
  Deadline tick;
  tick.start(1000);
  now += 900;
  tick.start(1000);
  now += 900;
  EXPECT_EQ(tick.remaining(), 100u);
}

TEST_F(DeadlineTest, ElapsedTimeIsRightAcrossACounterWrap) {
  Deadline tick;
  now = 0xFFFFFFFFu - 255;  // 256 ms before the wrap
  tick.start(1000);
  now = 256;                // 256 ms after it
  EXPECT_EQ(tick.remaining(), 488u);
  now = 744;
  EXPECT_EQ(tick.remaining(), 0u);
}

TEST(TickCount, FollowsTheMonotonicClock) {
  const uint32_t before = platform::tickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint32_t elapsed = platform::tickCount() - before;
  EXPECT_GE(elapsed, 20u);
  EXPECT_LT(elapsed, 60000u);
}

}  // namespace
