#pragma once

#include <chrono>
#include <optional>

#include "sim/SimStats.h"

namespace sim {

// How long each frame's exchange lay idle on the line, seen from the radio:
// how late its last answer byte went out against the line's pace, and how
// long it then waited for the updater's next frame. A paced run against an
// updater that answers at once shows both near zero.
class FrameTurnaround {
 public:
  using Clock = std::chrono::steady_clock;

  // The radio has put a frame's answer on its way to the updater.
  void answered(ProcessorStats& processor) { processor_ = &processor; }
  // The radio's output ran dry at `now`; its last byte was due at `due`.
  void drained(Clock::time_point now, Clock::time_point due);
  // A byte from the updater came at `now`.
  void byteCame(Clock::time_point now);
  // The line closed: what was under way is no exchange.
  void reset();

 private:
  ProcessorStats* processor_ = nullptr;
  std::optional<Clock::time_point> drainedAt_;
};

}  // namespace sim
