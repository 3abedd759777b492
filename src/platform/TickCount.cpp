/*
 * Routes tickCount through a replaceable source, falling back to the system's count while no
 * source is set.
 */
#include "platform/TickCount.h"

#include <utility>

#include "platform/SystemTick.h"

namespace platform {
namespace {

// A function-local static exists from its first use, even when setTickSource is called during
// startup.
TickSource& tickSource() {
  static TickSource source;
  return source;
}

}  // namespace

uint32_t tickCount() { return tickSource() ? tickSource()() : systemTickCount(); }

void setTickSource(TickSource source) { tickSource() = std::move(source); }

}  // namespace platform
