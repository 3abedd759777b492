#include "serial/cmcTask.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <chrono>
#include <functional>
#include <thread>

#include "EventLoop.h"

namespace {

// The callback runs whatever the test puts here, and counts its runs.
struct Work {
  int runs = 0;
  std::function<void(cmcTask*)> body;
  static void Run(void* context, cmcTask* task) {
    auto* work = static_cast<Work*>(context);
    ++work->runs;
    if (work->body) work->body(task);
  }
};

class cmcTaskTest : public testing::Test {
 protected:
  cmcTaskTest() { testApp(); }
  Work work;
};

TEST_F(cmcTaskTest, PeriodSwitchesTheTimer) {
  cmcTask task;
  EXPECT_TRUE(task.IsStopped());
  EXPECT_FALSE(task.SetPeriod(10));
  EXPECT_EQ(task.interval(), 10);
  EXPECT_FALSE(task.SetPeriod(0));
  EXPECT_EQ(task.interval(), 1);  // the shortest the timer accepts
  EXPECT_TRUE(task.SetPeriod(-1));
  EXPECT_TRUE(task.IsStopped());
  EXPECT_FALSE(task.isActive());
}

TEST_F(cmcTaskTest, RunsAgainAndAgainUntilStoppedAndOnlyWhenInstalled) {
  cmcTask task;
  task.SetTask(&Work::Run, &work);
  processFor(30);
  EXPECT_EQ(work.runs, 0);  // installing does not start it
  task.SetPeriod(0);
  EXPECT_TRUE(processUntil([&] { return work.runs >= 5; }, 5000));
  task.ClearTask();
  const int runs = work.runs;
  EXPECT_TRUE(task.IsStopped());
  task.SetPeriod(1);  // running, but with no work installed
  processFor(30);
  EXPECT_EQ(work.runs, runs);
}

TEST_F(cmcTaskTest, CallbackStopsAndRestartsItself) {
  cmcTask task;
  work.body = [this](cmcTask* self) { self->SetPeriod(work.runs < 3 ? 2 : -1); };
  task.SetTask(&Work::Run, &work);
  task.SetPeriod(1);
  EXPECT_TRUE(processUntil([&] { return task.IsStopped(); }, 5000));
  processFor(30);
  EXPECT_EQ(work.runs, 3);
}

TEST_F(cmcTaskTest, UnchangedPeriodLeavesTheCountdownRunning) {
  cmcTask task;
  task.SetPeriod(1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  task.SetPeriod(1000);
  EXPECT_LE(task.remainingTime(), 900);
  task.SetPeriod(999);  // a new interval re-arms it
  EXPECT_GT(task.remainingTime(), 900);
}

TEST_F(cmcTaskTest, CallbackIsNotReenteredFromItsOwnTimerEvent) {
  cmcTask task;
  work.body = [this](cmcTask* self) {
    // As a timer event arriving while the callback runs.
    if (work.runs == 1) self->TaskTimer();
  };
  task.SetTask(&Work::Run, &work);
  task.TaskTimer();
  EXPECT_EQ(work.runs, 1);
}

TEST_F(cmcTaskTest, DeletesItselfFromInsideItsOwnCallback) {
  auto* task = new cmcTask;
  QPointer<cmcTask> alive(task);
  // The work stays installed: the destroy request alone keeps it from
  // running again.
  work.body = [](cmcTask* self) { self->DestroyLater(); };
  task->SetTask(&Work::Run, &work);
  task->SetPeriod(0);
  EXPECT_TRUE(processUntil([&] { return alive.isNull(); }, 5000));
  EXPECT_EQ(work.runs, 1);
}

TEST_F(cmcTaskTest, ClearedTaskDestroysItselfAtTheNextEvent) {
  auto* task = new cmcTask;
  QPointer<cmcTask> alive(task);
  task->SetTask(&Work::Run, &work);
  task->SetPeriod(10);
  // How an owner lets go of a task that may be running.
  task->ClearTask();
  task->DestroyLater();
  EXPECT_FALSE(alive.isNull());
  EXPECT_TRUE(processUntil([&] { return alive.isNull(); }, 5000));
  EXPECT_EQ(work.runs, 0);
}

}  // namespace
