#include "app/thrProg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

thrProg::thrProg(QObject* context, std::function<void()> tick)
    : context_(context), tick_(std::move(tick)) {
  start(QThread::LowestPriority);
}

thrProg::~thrProg() { Stop(); }

void thrProg::run() {
  while (!isInterruptionRequested()) {
    QMetaObject::invokeMethod(context_, tick_, Qt::BlockingQueuedConnection);
    QThread::msleep(1);
  }
}

void thrProg::Stop() {
  requestInterruption();
  // The worker may be blocked in a call that only the context's thread can
  // serve, and that thread is here. Dropping the pending call releases the
  // worker without running the tick; it then sees the stop request.
  while (!wait(1)) QCoreApplication::removePostedEvents(context_, QEvent::MetaCall);
}
