#include "serial/cmcTask.h"

#include <algorithm>

cmcTask::cmcTask() : QTimer(nullptr) {
  // Short periods (1 ms, 10 ms) pace the write pump; keep them exact.
  setTimerType(Qt::PreciseTimer);
  SetPeriod(-1);
  connect(this, &QTimer::timeout, this, &cmcTask::TaskTimer);
}

cmcTask::~cmcTask() = default;

void cmcTask::SetTask(Callback callback, void* context) {
  callback_ = callback;
  context_ = context;
}

bool cmcTask::SetPeriod(int32_t periodMs) {
  if (periodMs < 0) {
    stop();
  } else {
    const int interval = std::max(periodMs, int32_t{1});
    // Re-arming restarts the countdown; leave it running when nothing changes.
    if (!isActive() || this->interval() != interval) start(interval);
  }
  stopped_ = !isActive();
  return stopped_;
}

void cmcTask::ClearTask() {
  SetTask(nullptr, nullptr);
  SetPeriod(-1);
}

void cmcTask::DestroyLater() {
  destroyRequested_ = true;
  SetPeriod(1);
}

bool cmcTask::IsStopped() const { return stopped_; }

void cmcTask::TaskTimer() {
  if (destroyRequested_) {
    delete this;
    return;
  }
  if (busy_ || callback_ == nullptr) return;
  busy_ = true;
  callback_(context_, this);
  busy_ = false;
}
