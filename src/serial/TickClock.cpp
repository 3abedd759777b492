/*
 * The real clock: ticks from the platform's millisecond counter, pauses as a sleep of the calling
 * thread.
 */
#include "serial/TickClock.h"

#include <chrono>
#include <thread>

#include "platform/TickCount.h"

namespace {

class SystemClock : public TickClock {
 public:
  uint32_t tickCount() override { return platform::tickCount(); }
  void pause(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

TickClock& TickClock::system() {
  // One shared instance, built on first use.
  static SystemClock clock;
  return clock;
}
