#pragma once

#include "sequencer/Event.h"
#include "sequencer/Processor.h"

// What the main window does with an event of the sequencer: the screen to
// show (or none), whether to beep first, whether the radio must be searched
// for again. Screen 4 also carries the writing time, which the window adds.
struct EventScreen {
  static constexpr int kNoScreen = -1;

  int screen = kNoScreen;
  bool beep = false;
  bool searchAgain = false;
};

// `target` is the sequencer's current target (None, a processor, or Refused).
EventScreen screenForEvent(Event event, Processor target);
