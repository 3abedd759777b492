#include "serial/Deadline.h"

void Deadline::start(uint32_t timeoutMs) {
  timeout_ = timeoutMs;
  start_ = clock_->tickCount();
  armed_ = true;
}

uint32_t Deadline::remaining() {
  const uint32_t left = msLeft();
  if (left == 0) armed_ = false;
  return left;
}

uint32_t Deadline::msLeft() const {
  if (!armed_) return 0;
  // Unsigned subtraction gives the true elapsed time across a counter wrap.
  const uint32_t elapsed = clock_->tickCount() - start_;
  return elapsed < timeout_ ? timeout_ - elapsed : 0;
}
