#pragma once

#include <cstdint>

#include "serial/TickClock.h"

// A millisecond time-out that callers poll. Start arms it; Remaining reports
// the milliseconds left and disarms it once they have run out. Works across a
// wrap of the 32-bit tick counter. The clock must outlive the time-out.
class Deadline {
 public:
  explicit Deadline(TickClock& clock = TickClock::system()) : clock_(&clock) {}

  // arms (or re-arms) the time-out with the given duration in ms.
  void start(uint32_t timeoutMs);
  // 0 when not armed or expired (and then disarmed); otherwise the ms left.
  uint32_t remaining();
  // The ms left, without disarming: 0 when not armed or run out.
  uint32_t msLeft() const;
  // The duration of the last start.
  uint32_t durationMs() const { return timeout_; }

 private:
  TickClock* clock_;
  uint32_t timeout_ = 0;
  uint32_t start_ = 0;
  bool armed_ = false;
};
