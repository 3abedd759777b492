// The pause between two steps of UpdateSequencer: how long it may last and
// what ends it early. Only the time between steps changes; every step does
// what it did.
#include <algorithm>
#include <initializer_list>

#include "sequencer/UpdateSequencer.h"

namespace {

// The longest pause that waits for input: the caption and the progress bar
// follow at least this often.
constexpr std::chrono::milliseconds kLongestWatch(50);

// The soonest of the running time-outs; a time-out that has run out counts
// as none, since the step just taken has seen it.
std::chrono::milliseconds soonest(std::initializer_list<uint32_t> msLeft) {
  std::chrono::milliseconds bound = kLongestWatch;
  for (const uint32_t left : msLeft)
    if (left != 0) bound = std::min(bound, std::chrono::milliseconds(left));
  return bound;
}

}  // namespace

platform::InputWait::Pause UpdateSequencer::pauseAfterStep() const {
  // The pump hands queued bytes over on the thread's timer, which a long
  // pause of the command line would hold up.
  if (!port_.isOpen() || port_.sendPending()) return {kStepPause, std::nullopt};
  // A new state may act at once: the radio would otherwise wait for it.
  if (stepMoved_) return {kNoPause, std::nullopt};
  // Every time-out the state polls ends the pause when it runs out, so it
  // fires in the step it always fired in.
  return {soonest({replyTimer_.msLeft(), setupTimer_.msLeft(), link_.msToNextPoll()}), link_.awaitedEcho()};
}

platform::InputWait& UpdateSequencer::inputWait() { return port_.inputWait(); }
