#include "app/EventScreen.h"

namespace {

// Each processor picks its own screen from `first` (the MAIN CPU's) on;
// None, Refused and anything else fall back to the MAIN CPU's.
int perTarget(int first, Processor target) {
  return isProcessor(target) ? first + static_cast<int>(processorIndex(target)) : first;
}

EventScreen failure(int screen) { return {screen, true, false}; }
EventScreen plain(int screen) { return {screen, false, false}; }

}  // namespace

EventScreen screenForEvent(Event event, Processor target) {
  switch (event) {
    case Event::PortOpenFailed:
      return failure(15);
    case Event::NoBootAnswer:
    case Event::LinkTestFailed:
    case Event::LoaderFailed:
    case Event::WriteSetupFailed:
    case Event::WriteFailed:
    case Event::ModelNoAnswer:
    case Event::VersionNoAnswer:
      return failure(perTarget(23, target));
    case Event::NoVersionBlock:
    case Event::LinkError:
      return failure(16);
    case Event::BadVersionBlock:
      return failure(perTarget(18, target));
    case Event::CannotUpdate:
      return failure(17);
    case Event::WritingMainCpu:
    case Event::WritingControllerCpu:
    case Event::WritingSubCpu:
    case Event::WritingDvDsp:
    case Event::WritingIfDsp:  // whatever the target says
      return plain(perTarget(6, writtenProcessor(event)));
    case Event::ConfirmUpdate:  // with the writing time
      return plain(4);
    case Event::ConfirmDowngrade:
      return plain(3);
    case Event::ReconnectNeeded:
      return {EventScreen::kNoScreen, false, true};
    case Event::Finished:  // after a refusal its screen stays
      if (target == Processor::Refused) return {};
      return plain(target == Processor::None ? 12 : 11);
    default:
      return {};
  }
}
