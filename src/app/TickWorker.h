#pragma once

#include <QThread>
#include <functional>

// The worker that paces the whole update: over and over it has the main
// thread run one tick and waits until the tick has run, then sleeps 1 ms.
// It shares nothing with the main thread but its stop request; every tick
// runs on the thread that owns `context`.
//
// The tick answers whether anything is under way. While nothing is (the
// sequencer idle, no search pending) the worker sleeps 10 ms instead: a tick
// then changes nothing, and a thousand hand-overs a second would keep a few
// percent of a core busy for nothing while the user reads a screen.
class TickWorker : public QThread {
  Q_OBJECT
 public:
  // Starts at once at the lowest priority above idle.
  TickWorker(QObject* context, std::function<bool()> tick);
  ~TickWorker() override;

  // Asks the worker to stop and waits until it has ended. Called on the
  // context's thread; no tick runs after it has begun.
  void stop();

 protected:
  void run() override;

 private:
  QObject* context_;
  std::function<bool()> tick_;
};
