#pragma once

#include <cstdint>

// The system's own millisecond count behind tickCount(); each system defines it.
namespace platform {

uint32_t systemTickCount();

}  // namespace platform
