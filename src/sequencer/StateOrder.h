#pragma once

#include <cstddef>
#include <iterator>

#include "sequencer/SequencerState.h"

inline constexpr size_t kSequencerStateCount = static_cast<size_t>(SequencerState::Completed) + 1;

// A table of state rules is whole when it has one row a state, in the order
// of the state values. Rows need a `state` member; that each row has its
// action is the row type's own rule (a constructor that takes every field),
// since comparing member-function pointers is not a constant expression in
// every build. The sequencer's own table is checked with it when it
// compiles.
template <typename Rows>
constexpr bool oneRowEachStateInOrder(const Rows& rows) {
  if (std::size(rows) != kSequencerStateCount) return false;
  for (size_t i = 0; i < kSequencerStateCount; ++i) {
    if (rows[i].state != static_cast<SequencerState>(i)) return false;
  }
  return true;
}
