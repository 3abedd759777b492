#include "app/EventScreen.h"

namespace {

// Targets 2..5 pick the matching screen after `first` (target 1's);
// anything else falls back to target 1's.
int perTarget(int first, int target) { return target >= 2 && target <= 5 ? first + target - 1 : first; }

EventScreen failure(int screen) { return {screen, true, false}; }
EventScreen plain(int screen) { return {screen, false, false}; }

}  // namespace

EventScreen screenForEvent(int event, int target) {
  switch (event) {
    case 3:  // the port cannot be opened
      return failure(15);
    case 4:   // no answer to the selection or access code
    case 6:   // link test failed
    case 7:   // loader failed, or still differs after writing
    case 8:   // write set-up failed
    case 9:   // write failed
    case 13:  // no answer to the model code
    case 15:  // no answer to the version string
      return failure(perTarget(23, target));
    case 5:   // no version block
    case 12:  // link error
      return failure(16);
    case 14:  // malformed version block
      return failure(perTarget(18, target));
    case 16:  // this radio may not be updated
      return failure(17);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:  // writing target 1..5 begins
      return plain(6 + event - 17);
    case 22:  // update question with the writing time
      return plain(4);
    case 23:  // downgrade question
      return plain(3);
    case 24:  // the radio restarts and must be found again
      return {EventScreen::kNoScreen, false, true};
    case 25:  // finished; after a refusal its screen stays
      if (target == 7) return {};
      return plain(target == 0 ? 12 : 11);
    default:
      return {};
  }
}
