#pragma once

#include <cstdint>

#include "platform/TickCount.h"

// The tick count behind every time-out, moved by the test instead of by
// time, so that waits of seconds pass at once and a counter wrap can be
// reached. The real clock is back when the object goes.
struct ManualClock {
  explicit ManualClock(uint32_t start = 1000) : now(start) {
    platform::setTickSource([this] { return now; });
  }
  ~ManualClock() { platform::setTickSource({}); }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  uint32_t now;
};
