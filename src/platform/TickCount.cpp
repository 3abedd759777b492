#include "platform/TickCount.h"

#include <chrono>
#include <utility>

namespace platform {
namespace {

TickSource& tickSource() {
  static TickSource source;
  return source;
}

uint32_t monotonicMs() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // Truncation to 32 bits is intended: the count wraps as the system's does.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace

uint32_t tickCount() { return tickSource() ? tickSource()() : monotonicMs(); }

void setTickSource(TickSource source) { tickSource() = std::move(source); }

}  // namespace platform
