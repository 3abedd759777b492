#pragma once

#include <optional>

#include "sequencer/Event.h"
#include "sequencer/FailureRecord.h"
#include "sequencer/Processor.h"
#include "update/EventScreen.h"

// How one run of the update ended. A run begins when the search for the
// radio starts and ends with one of these; the question between reading the
// versions and writing does not end it. The window shows a screen for it,
// the command line an exit code and a message.
struct RunOutcome {
  enum class Kind : uint8_t {
    Completed,          // every processor that differed was written
    NotNeeded,          // no processor differed
    Failed,             // a step failed: the failure record says how
    CannotUpdate,       // the radio may not be updated, or reported a malformed version
    Declined,           // the user left the question without writing
    Interrupted,        // the user stopped the run
    RadioNotFound,      // no radio within the search's attempts
    SeveralRadios,      // two or more radios are connected
    PortNotOpened,      // the radio's port could not be opened
    RadioDidNotReturn,  // the radio was not found again after its restart
  };

  Kind kind = Kind::Completed;
  // What the sequencer kept of the failure that ended the run, when one did.
  std::optional<FailureRecord> failure;
};

// "completed", "radio did not come back", …; for the history and --json.
const char* outcomeName(RunOutcome::Kind kind);

// The outcome that an event of the sequencer brings, or none for an event
// that does not end the run. `target` is the sequencer's target with it.
std::optional<RunOutcome> outcomeOfEvent(Event event, Processor target, const FailureRecord& failure);

// The screen a run ends on (none when the user declined or stopped), as
// the event-to-screen table gives it for the event that ended the run.
EventScreen screenForOutcome(const RunOutcome& outcome);
