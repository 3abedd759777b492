#include "platform/SystemTick.h"

#include <chrono>

namespace platform {

uint32_t systemTickCount() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // Truncation to 32 bits is intended: the count wraps as the system's does.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace platform
