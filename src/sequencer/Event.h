#pragma once

#include <cstdint>
#include <iosfwd>

#include "sequencer/Processor.h"

// What UpdateSequencer::step reports; an event stays pending until
// UpdateSequencer::clearEvent. The numbers are part of the interface.
enum class Event : int32_t {
  None = 0,
  // Failures: the run has ended and the sequencer is on its way to idle.
  PortOpenFailed = 3,    // the port cannot be opened, also after one retry
  NoBootAnswer = 4,      // no answer to the processor selection or the access code
  NoVersionBlock = 5,    // no 36-byte version block in time
  LinkTestFailed = 6,    // the link test bytes did not come back as expected
  LoaderFailed = 7,      // the loader was not taken, or the processor still differs
  WriteSetupFailed = 8,  // the comparison of the boot area could not begin
  WriteFailed = 9,       // a frame or the check-sum was refused or not answered
  LinkError = 12,        // a broken echo or write outside the hand-shake
  ModelNoAnswer = 13,    // no answer to the model code
  BadVersionBlock = 14,  // the version block became malformed
  VersionNoAnswer = 15,  // no answer to the version string
  CannotUpdate = 16,     // this radio may not be updated, or refused model or version
  // The writing of one processor begins, in update order.
  WritingMainCpu = 17,
  WritingControllerCpu = 18,
  WritingSubCpu = 19,
  WritingDvDsp = 20,
  WritingIfDsp = 21,
  // Questions; Start answers yes.
  ConfirmUpdate = 22,     // at least one processor is older or blank
  ConfirmDowngrade = 23,  // every processor that differs is newer
  ReconnectNeeded = 24,   // the radio restarts: find it again, then Start
  Finished = 25,          // the update ended, or nothing needed writing
};

// The event that begins the writing of one of the five processors.
constexpr Event writingEvent(Processor p) {
  return static_cast<Event>(static_cast<int32_t>(Event::WritingMainCpu) +
                            static_cast<int32_t>(processorIndex(p)));
}

constexpr bool isWritingEvent(Event e) {
  return e >= Event::WritingMainCpu && e <= Event::WritingIfDsp;
}

// The processor whose writing a writing event begins.
constexpr Processor writtenProcessor(Event e) {
  return kProcessors[static_cast<size_t>(static_cast<int32_t>(e) -
                                         static_cast<int32_t>(Event::WritingMainCpu))];
}

// An event that ends a run in failure.
constexpr bool isFailureEvent(Event e) {
  return e >= Event::PortOpenFailed && e <= Event::CannotUpdate;
}

// "Event::ConfirmUpdate", or the number of a value without a name.
std::ostream& operator<<(std::ostream& out, Event e);
