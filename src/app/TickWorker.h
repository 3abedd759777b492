#pragma once

#include <QThread>
#include <functional>

#include "platform/InputWait.h"

// The worker that paces the whole update: over and over it has the main
// thread run one tick and waits until the tick has run, then pauses as the
// tick asks. It shares nothing with the main thread but its stop request and
// the pause it is handed back; every tick runs on the thread that owns
// `context`, and all reading is the tick's.
//
// The pause ends early when the awaited bytes have come to the open port
// (the answer is taken at once instead of at the next blind tick), or when
// the port is opened or closed, or a stop is asked. While nothing is under
// way the tick asks for 10 ms instead of 1: a tick then changes nothing.
class TickWorker : public QThread {
  Q_OBJECT
 public:
  using Tick = std::function<platform::InputWait::Pause()>;

  // Starts at once at the lowest priority above idle. `wait` must outlive
  // the worker.
  TickWorker(QObject* context, Tick tick, platform::InputWait& wait);
  ~TickWorker() override;

  // Asks the worker to stop and waits until it has ended. Called on the
  // context's thread; no tick runs after it has begun.
  void stop();

 protected:
  void run() override;

 private:
  QObject* context_;
  Tick tick_;
  platform::InputWait& wait_;
};
