/*
 * Gives each screen a printable name for logs and messages. kNames holds one name per Screen value
 * in enum order, so its index is the screen's number, and a value outside the table prints as its
 * number instead.
 */
#include "update/Screen.h"

#include <ostream>

namespace {

// The order must follow the enum's numbers exactly, since screenName indexes this array by the
// value.
constexpr const char* kNames[kScreenCount] = {
    "Caution",
    "ConnectionInstructions",
    "Searching",
    "DowngradeQuestion",
    "UpdateQuestion",
    "SearchingBeforeWriting",
    "WritingMainCpu",
    "WritingControllerCpu",
    "WritingSubCpu",
    "WritingDvDsp",
    "WritingIfDsp",
    "Completed",
    "NotNeeded",
    "RadioNotFound",
    "SeveralRadios",
    "PortOpenFailed",
    "NoAnswer",
    "CannotUpdate",
    "TransferFailedMainCpu",
    "TransferFailedControllerCpu",
    "TransferFailedSubCpu",
    "TransferFailedDvDsp",
    "TransferFailedIfDsp",
    "UpdateFailedMainCpu",
    "UpdateFailedControllerCpu",
    "UpdateFailedSubCpu",
    "UpdateFailedDvDsp",
    "UpdateFailedIfDsp",
};

}  // namespace

// isScreen is checked first, so a number outside 0..27 never indexes past the array.
const char* screenName(Screen s) { return isScreen(s) ? kNames[static_cast<int32_t>(s)] : nullptr; }

std::ostream& operator<<(std::ostream& out, Screen s) {
  if (const char* name = screenName(s)) return out << "Screen::" << name;
  return out << "Screen(" << static_cast<int32_t>(s) << ")";
}
