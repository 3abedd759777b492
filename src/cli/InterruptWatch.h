#pragma once

// Counts Ctrl-C (SIGINT) for the command line's loop instead of ending the
// process, so that the loop decides: release the radio, warn while a
// processor is written, or stop cleanly. The default action returns when
// the watch goes.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Interrupts since the last call.
  int take();
};
