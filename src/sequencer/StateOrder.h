#pragma once

#include <cstddef>
#include <iterator>

#include "sequencer/SequencerState.h"

inline constexpr size_t kSequencerStateCount = static_cast<size_t>(SequencerState::Completed) + 1;

// A table of state rules is whole when it has one row a state, in the order
// of the state values, each with an action. Rows need a `state` and an
// `action` member; the sequencer's own table is checked with it when it
// compiles.
template <typename Rows>
constexpr bool oneRowEachStateInOrder(const Rows& rows) {
  if (std::size(rows) != kSequencerStateCount) return false;
  for (size_t i = 0; i < kSequencerStateCount; ++i) {
    if (rows[i].state != static_cast<SequencerState>(i) || rows[i].action == nullptr) return false;
  }
  return true;
}
