#pragma once

#include <cstdint>

// Where the sequencer's time comes from: the millisecond tick count behind
// its time-outs, and the pause that lets stray input arrive. Tests move a
// clock of their own instead of waiting.
class TickClock {
 public:
  virtual ~TickClock() = default;
  // Milliseconds, wrapping at 32 bits.
  virtual uint32_t tickCount() = 0;
  // Holds the caller's thread for the milliseconds given.
  virtual void pause(uint32_t ms) = 0;

  // The system's tick count and a real sleep.
  static TickClock& system();
};
