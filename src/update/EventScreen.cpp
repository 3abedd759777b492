/*
 * Translates sequencer events into the front end's reaction: failures get a beeping screen,
 * progress and questions a silent one, and events without a case get no screen.
 */
#include "update/EventScreen.h"

namespace {

// The aggregate order is screen, beep, searchAgain.
EventScreen failure(Screen screen) { return {screen, true, false}; }
EventScreen plain(Screen screen) { return {screen, false, false}; }

}  // namespace

EventScreen screenForEvent(Event event, Processor target) {
  switch (event) {
    case Event::PortOpenFailed:
      return failure(Screen::PortOpenFailed);
    case Event::NoBootAnswer:
    case Event::LinkTestFailed:
    case Event::LoaderFailed:
    case Event::WriteSetupFailed:
    case Event::WriteFailed:
    case Event::ModelNoAnswer:
    case Event::VersionNoAnswer:
      // These pick the screen from the current target, whereas the writing events below use the
      // processor named by the event.
      return failure(perProcessor(Screen::UpdateFailedMainCpu, target));
    case Event::NoVersionBlock:
    case Event::LinkError:
      return failure(Screen::NoAnswer);
    case Event::BadVersionBlock:
      return failure(perProcessor(Screen::TransferFailedMainCpu, target));
    case Event::CannotUpdate:
      return failure(Screen::CannotUpdate);
    case Event::WritingMainCpu:
    case Event::WritingControllerCpu:
    case Event::WritingSubCpu:
    case Event::WritingDvDsp:
    case Event::WritingIfDsp:  // whatever the target says
      return plain(perProcessor(Screen::WritingMainCpu, writtenProcessor(event)));
    case Event::ConfirmUpdate:  // with the writing time
      return plain(Screen::UpdateQuestion);
    case Event::ConfirmDowngrade:
      return plain(Screen::DowngradeQuestion);
    case Event::ReconnectNeeded:
      // No screen and no beep; the front end only searches for the radio again.
      return {std::nullopt, false, true};
    case Event::Finished:  // after a refusal its screen stays
      if (target == Processor::Refused) return {};
      // None means nothing had to be written, so the not-needed screen shows instead of Completed.
      return plain(target == Processor::None ? Screen::NotNeeded : Screen::Completed);
    default:
      return {};
  }
}
