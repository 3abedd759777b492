#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

// The application object that timer tests need (no windows).
inline QCoreApplication& testApp() {
  static int argc = 1;
  static char name[] = "serial_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Runs the event loop until done() holds or timeoutMs has passed; returns done().
template <typename Done>
bool processUntil(Done done, int timeoutMs) {
  testApp();
  QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return done();
}

// Runs the event loop for a while, whatever happens.
inline void processFor(int ms) {
  processUntil([] { return false; }, ms);
}
