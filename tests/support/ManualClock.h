#pragma once

#include <cstdint>

#include "platform/TickCount.h"
#include "serial/TickClock.h"

// The tick count behind every time-out, moved by the test instead of by
// time, so that waits of seconds pass at once and a counter wrap can be
// reached. It stands in for the system's count too, and a pause moves it
// instead of sleeping; the real clock is back when the object goes.
struct ManualClock : TickClock {
  explicit ManualClock(uint32_t start = 1000) : now(start) {
    platform::setTickSource([this] { return now; });
  }
  ~ManualClock() override { platform::setTickSource({}); }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  uint32_t tickCount() override { return now; }
  void pause(uint32_t ms) override { now += ms; }

  uint32_t now;
};
