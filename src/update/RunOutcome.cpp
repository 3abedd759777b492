#include "update/RunOutcome.h"

namespace {

using Kind = RunOutcome::Kind;

Kind kindOfFailure(Event event) {
  switch (event) {
    case Event::PortOpenFailed:
      return Kind::PortNotOpened;
    case Event::CannotUpdate:
    case Event::BadVersionBlock:
      return Kind::CannotUpdate;
    default:
      return Kind::Failed;
  }
}

// The failure event that ended the run. The sequencer's failures carry it in
// their record; a port number that no port may have ends the search without
// one, and a record missing otherwise still gets its kind's screen.
Event endingEvent(const RunOutcome& outcome) {
  if (outcome.failure) return outcome.failure->event;
  switch (outcome.kind) {
    case Kind::CannotUpdate: return Event::CannotUpdate;
    case Kind::Failed: return Event::WriteFailed;
    default: return Event::PortOpenFailed;
  }
}

// The end of a search that found no radio to update, with its beep.
EventScreen searchFailure(Screen screen) { return {screen, true, false}; }

}  // namespace

const char* outcomeName(Kind kind) {
  switch (kind) {
    case Kind::Completed: return "completed";
    case Kind::NotNeeded: return "not needed";
    case Kind::Failed: return "failed";
    case Kind::CannotUpdate: return "cannot update";
    case Kind::Declined: return "declined";
    case Kind::Interrupted: return "interrupted";
    case Kind::RadioNotFound: return "radio not found";
    case Kind::SeveralRadios: return "several radios";
    case Kind::PortNotOpened: return "port not opened";
    case Kind::RadioDidNotReturn: return "radio did not come back";
  }
  return "";
}

std::optional<RunOutcome> outcomeOfEvent(Event event, Processor target, const FailureRecord& failure) {
  // Numbers among the failures that name no event have no screen, and end
  // nothing, as the table gives them none.
  if (isFailureEvent(event))
    return screenForEvent(event, target).screen ? std::optional(RunOutcome{kindOfFailure(event), failure})
                                                : std::nullopt;
  if (event != Event::Finished) return std::nullopt;
  // A refusal has ended the run already, with its failure event.
  if (target == Processor::Refused) return std::nullopt;
  return RunOutcome{target == Processor::None ? Kind::NotNeeded : Kind::Completed, std::nullopt};
}

EventScreen screenForOutcome(const RunOutcome& outcome) {
  switch (outcome.kind) {
    case Kind::Completed:
      return screenForEvent(Event::Finished, Processor::MainCpu);
    case Kind::NotNeeded:
      return screenForEvent(Event::Finished, Processor::None);
    case Kind::Failed:
    case Kind::CannotUpdate:
    case Kind::PortNotOpened:
      return screenForEvent(endingEvent(outcome), outcome.failure ? outcome.failure->processor : Processor::None);
    case Kind::RadioNotFound:
    case Kind::RadioDidNotReturn:
      return searchFailure(Screen::RadioNotFound);
    case Kind::SeveralRadios:
      return searchFailure(Screen::SeveralRadios);
    case Kind::Declined:
    case Kind::Interrupted:
      break;
  }
  return {};
}
