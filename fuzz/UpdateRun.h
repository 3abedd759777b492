#pragma once

#include "sequencer/UpdateSequencer.h"
#include "support/ManualClock.h"

// An update run as fuzz_sequencer and sequencer_seeds make it: the
// sequencer at rest first, then started; every question answered yes; one
// step a millisecond of the clock, through the first target run: until the
// sequencer is idle again, waits for a restarting radio, or begins writing
// a second processor. onStep hears each step: the state before it and the
// event it raised.
namespace update_run {

// Far more ticks than a target run takes on an answering radio.
constexpr int kMaxTicks = 400000;
// The link test bytes, the same in every run.
constexpr uint32_t kLinkSeed = 1;

template <typename OnStep>
void run(UpdateSequencer& seq, ManualClock& clock, OnStep onStep) {
  for (int tick = 0; tick < kMaxTicks && !seq.isIdle(); ++tick) seq.step();
  seq.setPort(1);
  seq.start();
  int writingEvents = 0;
  for (int tick = 0; tick < kMaxTicks; ++tick) {
    const SequencerState before = seq.state();
    const Event event = seq.step();
    seq.clearEvent();
    onStep(before, event);
    if (isWritingEvent(event)) ++writingEvents;
    const SequencerState now = seq.state();
    if (now == SequencerState::Idle || now == SequencerState::AwaitReconnect || writingEvents > 1) return;
    if (event == Event::ConfirmUpdate || event == Event::ConfirmDowngrade) seq.start();
    ++clock.now;
  }
}

}  // namespace update_run
