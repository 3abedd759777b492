#include "serial/Deadline.h"

#include "platform/TickCount.h"

void Deadline::start(uint32_t timeoutMs) {
  timeout_ = timeoutMs;
  start_ = platform::tickCount();
  armed_ = true;
}

uint32_t Deadline::remaining() {
  if (!armed_) return 0;
  // Unsigned subtraction gives the true elapsed time across a counter wrap.
  const uint32_t elapsed = platform::tickCount() - start_;
  if (elapsed < timeout_) return timeout_ - elapsed;
  armed_ = false;
  return 0;
}
