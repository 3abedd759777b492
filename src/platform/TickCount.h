#pragma once

#include <cstdint>
#include <functional>

// The system's millisecond tick count: a monotonic clock truncated to 32 bits,
// so it wraps every 49.7 days. Tests replace the source to drive time-outs
// without sleeping, across a wrap too.
namespace platform {

using TickSource = std::function<uint32_t()>;

uint32_t tickCount();

// Replaces the clock (an empty function restores the real one).
void setTickSource(TickSource source);

}  // namespace platform
