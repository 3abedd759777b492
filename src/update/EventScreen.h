#pragma once

#include <optional>

#include "sequencer/Event.h"
#include "sequencer/Processor.h"
#include "update/Screen.h"

// What a front end does with an event of the sequencer: the screen to show
// (or none), whether to beep first, whether the radio must be searched for
// again. The update question also carries the writing time, which the front
// end adds.
struct EventScreen {
  std::optional<Screen> screen;
  bool beep = false;
  bool searchAgain = false;
};

// `target` is the sequencer's current target (None, a processor, or Refused).
EventScreen screenForEvent(Event event, Processor target);
