#include "serial/PeriodicTask.h"

#include <algorithm>

PeriodicTask::PeriodicTask() : QTimer(nullptr) {
  // Short periods (1 ms, 10 ms) pace the write pump; keep them exact.
  setTimerType(Qt::PreciseTimer);
  setPeriod(-1);
  connect(this, &QTimer::timeout, this, &PeriodicTask::taskTimer);
}

PeriodicTask::~PeriodicTask() = default;

void PeriodicTask::setTask(Callback callback, void* context) {
  callback_ = callback;
  context_ = context;
}

bool PeriodicTask::setPeriod(int32_t periodMs) {
  if (periodMs < 0) {
    stop();
  } else {
    const int interval = std::max(periodMs, int32_t{1});
    // Re-arming restarts the countdown; leave it running when nothing changes.
    if (!isActive() || this->interval() != interval) start(interval);
  }
  return !isActive();
}

void PeriodicTask::taskTimer() {
  if (busy_ || callback_ == nullptr) return;
  busy_ = true;
  callback_(context_, this);
  busy_ = false;
}
