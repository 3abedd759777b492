/*
 * Tests PeriodicTask, a timer driven by the Qt event loop that calls an installed function with a
 * context pointer. Installing the function does not start the timer. setPeriod starts it, with 0
 * raised to 1 ms, and -1 stops it. Work counts runs and runs an optional body, so a callback can
 * change its own task. The fixture creates the application first, since timers need a
 * QCoreApplication.
 */
#include "serial/PeriodicTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "EventLoop.h"

namespace {

// The callback runs whatever the test puts here, and counts its runs.
struct Work {
  int runs = 0;
  std::function<void(PeriodicTask*)> body;
  // Run has the callback's signature and casts the context back to Work.
  static void Run(void* context, PeriodicTask* task) {
    auto* work = static_cast<Work*>(context);
    ++work->runs;
    if (work->body) work->body(task);
  }
};

class PeriodicTaskTest : public testing::Test {
 protected:
  PeriodicTaskTest() { testApp(); }
  Work work;
};

TEST_F(PeriodicTaskTest, PeriodSwitchesTheTimer) {
  PeriodicTask task;
  EXPECT_FALSE(task.isActive());
  // Here setPeriod returns false when it starts the timer and true for -1, which stops it.
  EXPECT_FALSE(task.setPeriod(10));
  EXPECT_EQ(task.interval(), 10);
  EXPECT_FALSE(task.setPeriod(0));
  EXPECT_EQ(task.interval(), 1);  // the shortest the timer accepts
  EXPECT_TRUE(task.setPeriod(-1));
  EXPECT_FALSE(task.isActive());
}

TEST_F(PeriodicTaskTest, RunsAgainAndAgainUntilStoppedAndOnlyWhenInstalled) {
  PeriodicTask task;
  task.setTask(&Work::Run, &work);
  processFor(30);
  EXPECT_EQ(work.runs, 0);  // installing does not start it
  task.setPeriod(0);
  EXPECT_TRUE(processUntil([&] { return work.runs >= 5; }, 5000));
  EXPECT_TRUE(task.setPeriod(-1));
  const int runs = work.runs;
  processFor(30);
  EXPECT_EQ(work.runs, runs);
  task.setTask(nullptr, nullptr);
  task.setPeriod(1);  // running, but with no work installed
  processFor(30);
  EXPECT_EQ(work.runs, runs);
}

TEST_F(PeriodicTaskTest, CallbackStopsAndRestartsItself) {
  PeriodicTask task;
  // runs is raised before the body runs: runs 1 and 2 re-arm at 2 ms and run 3 stops, so exactly
  // three runs happen.
  work.body = [this](PeriodicTask* self) { self->setPeriod(work.runs < 3 ? 2 : -1); };
  task.setTask(&Work::Run, &work);
  task.setPeriod(1);
  EXPECT_TRUE(processUntil([&] { return !task.isActive(); }, 5000));
  processFor(30);
  EXPECT_EQ(work.runs, 3);
}

TEST_F(PeriodicTaskTest, UnchangedPeriodLeavesTheCountdownRunning) {
  PeriodicTask task;
  task.setPeriod(1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The same period does not restart the countdown, so after about 100 ms at most 900 ms remain.
  task.setPeriod(1000);
  EXPECT_LE(task.remainingTime(), 900);
  task.setPeriod(999);  // a new interval re-arms it
  EXPECT_GT(task.remainingTime(), 900);
}

TEST_F(PeriodicTaskTest, CallbackIsNotReenteredFromItsOwnTimerEvent) {
  PeriodicTask task;
  work.body = [this](PeriodicTask* self) {
    // As a timer event arriving while the callback runs.
    if (work.runs == 1) self->taskTimer();
  };
  task.setTask(&Work::Run, &work);
  // The body calls taskTimer again from inside the first call; that inner call must not run the
  // work, so runs stays at 1.
  task.taskTimer();
  EXPECT_EQ(work.runs, 1);
}

}  // namespace
