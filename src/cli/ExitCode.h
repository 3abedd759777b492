#pragma once

#include "update/Screen.h"

// What zr5310-update ends with; scripts read it.
enum class ExitCode : int {
  Completed = 0,     // the update completed, or nothing needed doing
  StepFailed = 1,    // an update step failed
  BadUsage = 2,      // the command line was not understood
  NoRadio = 3,       // no radio, several radios, or the port cannot be opened
  CannotUpdate = 4,  // the radio refused, or reported a malformed version
  Interrupted = 5,   // declined by the user, or interrupted
};

// The exit code of a run that ended on this screen.
constexpr ExitCode exitCodeFor(Screen screen) {
  switch (screen) {
    case Screen::Completed:
    case Screen::NotNeeded:
      return ExitCode::Completed;
    case Screen::RadioNotFound:
    case Screen::SeveralRadios:
    case Screen::PortOpenFailed:
      return ExitCode::NoRadio;
    case Screen::CannotUpdate:
    case Screen::TransferFailedMainCpu:  // the version block became malformed
    case Screen::TransferFailedControllerCpu:
    case Screen::TransferFailedSubCpu:
    case Screen::TransferFailedDvDsp:
    case Screen::TransferFailedIfDsp:
      return ExitCode::CannotUpdate;
    default:
      return ExitCode::StepFailed;
  }
}
