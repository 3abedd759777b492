#pragma once

#include <cstdint>
#include <iosfwd>

#include "sequencer/Processor.h"

// The fixed message screens, one for every stage of an update. The numbers
// index the screen table (MessageTable.h) and are part of the interface.
enum class Screen : int32_t {
  Caution = 0,                 // caution and agreement
  ConnectionInstructions = 1,  // connect the radio in boot mode, then OK
  Searching = 2,               // looking for the radio
  DowngradeQuestion = 3,       // the radio's firmware is newer: continue?
  UpdateQuestion = 4,          // the writing time and the start question
  SearchingBeforeWriting = 5,  // looking for the radio again, with the bar
  // One processor is being written, in update order.
  WritingMainCpu = 6,
  WritingControllerCpu = 7,
  WritingSubCpu = 8,
  WritingDvDsp = 9,
  WritingIfDsp = 10,
  Completed = 11,
  NotNeeded = 12,
  // Failures that offer Retry.
  RadioNotFound = 13,
  SeveralRadios = 14,
  PortOpenFailed = 15,
  NoAnswer = 16,
  CannotUpdate = 17,  // the one failure with only OK
  TransferFailedMainCpu = 18,
  TransferFailedControllerCpu = 19,
  TransferFailedSubCpu = 20,
  TransferFailedDvDsp = 21,
  TransferFailedIfDsp = 22,
  // Failures with only OK: the radio must be switched off and on.
  UpdateFailedMainCpu = 23,
  UpdateFailedControllerCpu = 24,
  UpdateFailedSubCpu = 25,
  UpdateFailedDvDsp = 26,
  UpdateFailedIfDsp = 27,
};

inline constexpr int kScreenCount = 28;

// A processor's screen in one of the per-processor runs that begin at
// `first` (the MAIN CPU's); None, Refused and anything else get the MAIN
// CPU's, as the radio names no other.
constexpr Screen perProcessor(Screen first, Processor p) {
  return static_cast<Screen>(static_cast<int32_t>(first) +
                             (isProcessor(p) ? static_cast<int32_t>(processorIndex(p)) : 0));
}

// A processor is being written: the window must stay and shows no button.
constexpr bool isWritingScreen(Screen s) {
  return s >= Screen::WritingMainCpu && s <= Screen::WritingIfDsp;
}

// The screens whose first button is Retry (back to the instructions).
constexpr bool offersRetry(Screen s) {
  return (s >= Screen::RadioNotFound && s <= Screen::TransferFailedIfDsp) && s != Screen::CannotUpdate;
}

// The last screens of a run, whose first button is OK and ends the program.
constexpr bool isFinalScreen(Screen s) {
  return s == Screen::Completed || s == Screen::NotNeeded || s == Screen::CannotUpdate ||
         (s >= Screen::UpdateFailedMainCpu && s <= Screen::UpdateFailedIfDsp);
}

// A number within the screen table.
constexpr bool isScreen(Screen s) {
  return static_cast<int32_t>(s) >= 0 && static_cast<int32_t>(s) < kScreenCount;
}

// "RadioNotFound", or nullptr for a number without a name.
const char* screenName(Screen s);

// "Screen::RadioNotFound", or the number of a value without a name.
std::ostream& operator<<(std::ostream& out, Screen s);
