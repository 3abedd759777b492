#pragma once

#include "update/RunOutcome.h"

// What zr5310-update ends with; scripts read it.
enum class ExitCode : int {
  Completed = 0,     // the update completed, or nothing needed doing
  StepFailed = 1,    // an update step failed
  BadUsage = 2,      // the command line was not understood
  NoRadio = 3,       // no radio, several radios, or the port cannot be opened
  CannotUpdate = 4,  // the radio refused, or reported a malformed version
  Interrupted = 5,   // declined by the user, or interrupted
};

// The exit code of a run that ended so.
constexpr ExitCode exitCodeFor(RunOutcome::Kind outcome) {
  switch (outcome) {
    case RunOutcome::Kind::Completed:
    case RunOutcome::Kind::NotNeeded:
      return ExitCode::Completed;
    case RunOutcome::Kind::Failed:
      return ExitCode::StepFailed;
    case RunOutcome::Kind::CannotUpdate:
      return ExitCode::CannotUpdate;
    case RunOutcome::Kind::Declined:
    case RunOutcome::Kind::Interrupted:
      return ExitCode::Interrupted;
    case RunOutcome::Kind::RadioNotFound:
    case RunOutcome::Kind::SeveralRadios:
    case RunOutcome::Kind::PortNotOpened:
    case RunOutcome::Kind::RadioDidNotReturn:
      break;
  }
  return ExitCode::NoRadio;
}
