#include "platform/SystemTick.h"

#include <windows.h>

namespace platform {

// The 32-bit count itself: it wraps every 49.7 days, as the deadlines expect.
uint32_t systemTickCount() { return GetTickCount(); }

}  // namespace platform
