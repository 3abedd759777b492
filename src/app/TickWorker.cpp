#include "app/TickWorker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

namespace {

constexpr unsigned long kBusyPauseMs = 1;
constexpr unsigned long kQuietPauseMs = 10;

}  // namespace

TickWorker::TickWorker(QObject* context, std::function<bool()> tick)
    : context_(context), tick_(std::move(tick)) {
  start(QThread::LowestPriority);
}

TickWorker::~TickWorker() { stop(); }

void TickWorker::run() {
  while (!isInterruptionRequested()) {
    bool busy = false;
    QMetaObject::invokeMethod(context_, tick_, Qt::BlockingQueuedConnection, &busy);
    QThread::msleep(busy ? kBusyPauseMs : kQuietPauseMs);
  }
}

void TickWorker::stop() {
  requestInterruption();
  // The worker may be blocked in a call that only the context's thread can
  // serve, and that thread is here. Dropping the pending call releases the
  // worker without running the tick; it then sees the stop request.
  while (!wait(1)) QCoreApplication::removePostedEvents(context_, QEvent::MetaCall);
}
