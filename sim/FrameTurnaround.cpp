/*
 * Measures the idle gaps of each exchange. answered names the processor whose statistics are
 * charged. The first drained call after that adds how late the output ran dry and records the
 * time. byteCame then appends the wait since that drain, and it always clears both fields, so
 * every exchange is measured once.
 */
#include "sim/FrameTurnaround.h"

#include <algorithm>

namespace sim {
namespace {

uint64_t microseconds(FrameTurnaround::Clock::duration d) {
  // A drain or byte that comes before its reference time counts as 0, not as a negative wrap.
  return static_cast<uint64_t>(std::max<long long>(0, std::chrono::duration_cast<std::chrono::microseconds>(d).count()));
}

}  // namespace

void FrameTurnaround::drained(Clock::time_point now, Clock::time_point due) {
  // Only the first drain after an answer counts. A later drain, or one with no answer pending, is
  // ignored.
  if (processor_ == nullptr || drainedAt_) return;
  processor_->answerLateUs += microseconds(now - due);
  drainedAt_ = now;
}

void FrameTurnaround::byteCame(Clock::time_point now) {
  if (processor_ != nullptr && drainedAt_) processor_->frameWaitsUs.push_back(microseconds(now - *drainedAt_));
  reset();
}

void FrameTurnaround::reset() {
  processor_ = nullptr;
  drainedAt_.reset();
}

}  // namespace sim
