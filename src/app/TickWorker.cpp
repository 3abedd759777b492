#include "app/TickWorker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

TickWorker::TickWorker(QObject* context, Tick tick, platform::InputWait& wait)
    : context_(context), tick_(std::move(tick)), wait_(wait) {
  start(QThread::LowestPriority);
}

TickWorker::~TickWorker() { stop(); }

void TickWorker::run() {
  while (!isInterruptionRequested()) {
    platform::InputWait::Pause pause;
    QMetaObject::invokeMethod(context_, tick_, Qt::BlockingQueuedConnection, &pause);
    if (!isInterruptionRequested()) wait_.pause(pause);
  }
}

void TickWorker::stop() {
  requestInterruption();
  wait_.wake();
  // The worker may be blocked in a call that only the context's thread can
  // serve, and that thread is here. Dropping the pending call releases the
  // worker without running the tick; it then sees the stop request.
  while (!wait(1)) QCoreApplication::removePostedEvents(context_, QEvent::MetaCall);
}
