#pragma once

#include <QTimer>

#include <cstdint>

// A callback run again and again on the creating thread's timer. The callback
// may change the period, stop the task, or ask for its deletion from inside
// its own run.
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
  // Removes the work and stops the timer.
  void clearTask();
  // The task deletes itself at its next timer event (about 1 ms later); its
  // callback never runs again. Nothing may touch the task afterwards.
  void destroyLater();
  bool isStopped() const;

  // The timer event.
  void taskTimer();

 private:
  Callback callback_ = nullptr;
  void* context_ = nullptr;
  bool busy_ = false;
  bool destroyRequested_ = false;
  bool stopped_ = true;
};
