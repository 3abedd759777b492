#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "app/TickWorker.h"
#include "ui/UiTestApp.h"

namespace {

// Ticks counted on the main thread, with a check that each runs there.
struct TickProbe {
  QApplication& app = uiTestApp();
  QObject context;
  int ticks = 0;
  int offThread = 0;
  bool tick() {
    if (QThread::currentThread() != app.thread()) ++offThread;
    ++ticks;
    return true;  // busy: the worker keeps its 1 ms pace
  }
};

TEST(TickWorker, TicksRunOnTheMainThreadAtTheLowestPriority) {
  TickProbe probe;
  TickWorker worker(&probe.context, [&probe] { return probe.tick(); });
  EXPECT_EQ(worker.priority(), QThread::LowestPriority);
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.ticks >= 50; }, 5000));
  worker.stop();
  EXPECT_EQ(probe.offThread, 0);
}

TEST(TickWorker, WorkerWaitsForEachTick) {
  TickProbe probe;
  TickWorker worker(&probe.context, [&probe] { return probe.tick(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.ticks >= 1; }, 5000));
  // While the main thread serves no events no tick can run, so the worker
  // must be blocked in its call rather than queueing more.
  QThread::msleep(50);
  const int before = probe.ticks;
  QCoreApplication::processEvents();
  EXPECT_LE(probe.ticks - before, 1);
  worker.stop();
}

TEST(TickWorker, StopEndsTheWorkerEvenWhileItWaitsForTheMainThread) {
  TickProbe probe;
  auto worker = std::make_unique<TickWorker>(&probe.context, [&probe] { return probe.tick(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.ticks >= 1; }, 5000));
  QThread::msleep(20);  // the worker is now blocked on a tick not yet served
  worker->stop();
  EXPECT_TRUE(worker->isFinished());
  const int stopped = probe.ticks;
  QTest::qWait(20);
  EXPECT_EQ(probe.ticks, stopped);
  worker.reset();  // a second stop on destruction is harmless
}

}  // namespace
