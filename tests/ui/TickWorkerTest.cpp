#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>

#include "app/TickWorker.h"
#include "platform/InputWait.h"
#include "ui/UiTestApp.h"

namespace {

// Ticks counted on the main thread, with a check that each runs there.
struct TickProbe {
  QApplication& app = uiTestApp();
  QObject context;
  platform::InputWait wait;
  int ticks = 0;
  int offThread = 0;
  // The pause each tick asks for: by default the short one of a busy update.
  std::chrono::milliseconds pause{1};
  platform::InputWait::Pause tick() {
    if (QThread::currentThread() != app.thread()) ++offThread;
    ++ticks;
    return {pause, std::nullopt};
  }
  std::unique_ptr<TickWorker> start() {
    return std::make_unique<TickWorker>(&context, [this] { return tick(); }, wait);
  }
};

TEST(TickWorker, TicksRunOnTheMainThreadAtTheLowestPriority) {
  TickProbe probe;
  auto worker = probe.start();
  EXPECT_EQ(worker->priority(), QThread::LowestPriority);
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.ticks >= 50; }, 5000));
  worker->stop();
  EXPECT_EQ(probe.offThread, 0);
}

TEST(TickWorker, WorkerWaitsForEachTick) {
  TickProbe probe;
  auto worker = probe.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.ticks >= 1; }, 5000));
  // While the main thread serves no events no tick can run, so the worker
  // must be blocked in its call rather than queueing more.
  QThread::msleep(50);
  const int before = probe.ticks;
  QCoreApplication::processEvents();
  EXPECT_LE(probe.ticks - before, 1);
  worker->stop();
}

TEST(TickWorker, StopEndsTheWorkerEvenWhileItWaitsForTheMainThread) {
  TickProbe probe;
  auto worker = probe.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.ticks >= 1; }, 5000));
  QThread::msleep(20);  // the worker is now blocked on a tick not yet served
  worker->stop();
  EXPECT_TRUE(worker->isFinished());
  const int stopped = probe.ticks;
  QTest::qWait(20);
  EXPECT_EQ(probe.ticks, stopped);
  worker.reset();  // a second stop on destruction is harmless
}

// A stop asked while the worker pauses ends the pause at once, however long
// the tick asked it to be.
TEST(TickWorker, StopEndsALongPauseAtOnce) {
  TickProbe probe;
  probe.pause = std::chrono::minutes(10);
  auto worker = probe.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.ticks >= 1; }, 5000));
  QThread::msleep(20);  // the worker now pauses
  QElapsedTimer stopping;
  stopping.start();
  worker->stop();
  EXPECT_TRUE(worker->isFinished());
  EXPECT_LT(stopping.elapsed(), 5000);
  EXPECT_EQ(probe.ticks, 1);
}

}  // namespace
