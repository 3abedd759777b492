#include "platform/InputWait.h"

#include <algorithm>

namespace platform {

namespace {

// Bytes the update has not taken, or an echo that stopped coming: look
// again after the pause the worker always took.
constexpr auto kLookAgain = std::chrono::milliseconds(1);

}  // namespace

void InputWait::pause(const Pause& pause) {
  const TimePoint deadline = std::chrono::steady_clock::now() + pause.bound;
  std::unique_lock<std::mutex> lock(handleLock_);
  if (!pause.awaitedBytes || handle_ == -1) {
    lock.unlock();
    sleepUntil(deadline);
    return;
  }
  watchInput(*pause.awaitedBytes, deadline);
}

void InputWait::watchInput(uint32_t awaited, TimePoint deadline) {
  const auto lookAgain = [deadline] { return std::min(deadline, std::chrono::steady_clock::now() + kLookAgain); };
  std::optional<uint32_t> have = queued();
  if (!have || (awaited == 0 && *have > 0)) {
    sleepUntil(lookAgain());
    return;
  }
  const uint32_t wanted = std::max<uint32_t>(awaited, 1);
  bool stalled = false;
  while (*have < wanted && std::chrono::steady_clock::now() < deadline) {
    if (*have == 0) {
      const Arrival arrival = awaitFirstByte(deadline);
      if (arrival == Arrival::Woken || arrival == Arrival::TimedOut) return;
      if (arrival == Arrival::Failed) {
        sleepUntil(lookAgain());
        return;
      }
    } else {
      // The rest of an echo comes no faster than the line carries it.
      const auto rest = std::chrono::duration_cast<std::chrono::steady_clock::duration>(byteTime_ * (wanted - *have));
      const TimePoint until = stalled ? lookAgain() : std::min(deadline, std::chrono::steady_clock::now() + rest);
      if (sleepUntil(until)) return;
    }
    const std::optional<uint32_t> now = queued();
    if (!now) return;
    stalled = *now == *have;
    have = now;
  }
}

std::unique_lock<std::mutex> InputWait::takeHandle() {
  wake();
  return std::unique_lock<std::mutex>(handleLock_);
}

void InputWait::watch(intptr_t handle) {
  const std::unique_lock<std::mutex> lock = takeHandle();
  handle_ = handle;
}

void InputWait::setByteTime(Duration byteTime) {
  const std::unique_lock<std::mutex> lock = takeHandle();
  byteTime_ = byteTime;
}

void InputWait::unwatch() {
  const std::unique_lock<std::mutex> lock = takeHandle();
  handle_ = -1;
}

}  // namespace platform
