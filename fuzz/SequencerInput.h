#pragma once

#include <cstdint>

// How fuzz_sequencer's radio reads its input, and how sequencer_seeds
// writes it. For each send of the updater the radio takes three control
// bytes from the end of the input (FuzzedDataProvider's integers), in this
// order, then the answer's bytes from the front.
namespace sequencer_input {

// The control byte's flags; 0 echoes the send as it came.
constexpr uint8_t kDropEcho = 0x01;
constexpr uint8_t kChangeEcho = 0x02;  // the first byte comes back inverted

// The delay byte: milliseconds until the echo and the answer arrive, in
// steps of 1 ms up to 199 ms, then of 200 ms up to 11200 ms, past every
// reply time-out.
constexpr uint8_t kFineDelaySteps = 200;
constexpr uint32_t kCoarseDelayMs = 200;
constexpr uint32_t delayMs(uint8_t delay) {
  return delay < kFineDelaySteps ? delay : (delay - kFineDelaySteps + 1) * kCoarseDelayMs;
}

}  // namespace sequencer_input
