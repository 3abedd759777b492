#pragma once

#include <QTimer>

#include <cstdint>

// A callback run again and again on the creating thread's timer. The callback
// may change the period or stop the task from inside its own run.
class PeriodicTask : public QTimer {
 public:
  using Callback = void (*)(void* context, PeriodicTask* task);

  PeriodicTask();
  ~PeriodicTask() override;
  PeriodicTask(const PeriodicTask&) = delete;
  PeriodicTask& operator=(const PeriodicTask&) = delete;

  // Installs the work; does not start or stop the timer.
  void setTask(Callback callback, void* context);
  // Negative: stop. Zero or positive: run every period ms (1 ms for 0).
  // Returns whether the task is now stopped.
  bool setPeriod(int32_t periodMs);

  // The timer event; does nothing while the callback runs.
  void taskTimer();

 private:
  Callback callback_ = nullptr;
  void* context_ = nullptr;
  bool busy_ = false;
};
