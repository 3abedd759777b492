// Compiled, not run: a table of state rules checked by the test the
// sequencer's own table must pass. Without a define it is whole and
// compiles; MISSING_ROW leaves out one state and SWAPPED_ROWS puts two rows
// out of order, and each must then fail at the check.
#include <array>
#include <utility>

#include "sequencer/StateOrder.h"

namespace {

struct Row {
  SequencerState state;
};

#ifdef MISSING_ROW
constexpr size_t kLeftOut = 1;
#else
constexpr size_t kLeftOut = 0;
#endif

constexpr auto table() {
  std::array<Row, kSequencerStateCount - kLeftOut> rows{};
  size_t at = 0;
  for (size_t i = 0; i < kSequencerStateCount; ++i) {
    const auto state = static_cast<SequencerState>(i);
    if (kLeftOut != 0 && state == SequencerState::AwaitReconnect) continue;
    rows[at++] = {state};
  }
#ifdef SWAPPED_ROWS
  std::swap(rows[static_cast<size_t>(SequencerState::SendChecksum)],
            rows[static_cast<size_t>(SequencerState::SendEndFrame)]);
#endif
  return rows;
}

static_assert(oneRowEachStateInOrder(table()), "one row a state, in the order of the states");

}  // namespace
