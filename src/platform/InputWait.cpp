#include "platform/InputWait.h"

#include <algorithm>

namespace platform {

namespace {

// Bytes the update has not taken, or an echo that stopped coming: look
// again after the pause the worker always took.
constexpr auto kLookAgain = std::chrono::milliseconds(1);
// A USB serial bridge passes bytes on in batches, a little after they
// crossed the line: the batch that completes an echo may come this much
// sooner than the line time of the bytes still missing.
constexpr auto kBatchLead = std::chrono::milliseconds(2);
// Bytes that came before a wait may end it once with nothing new; a second
// time means the system tells of bytes waiting, not of bytes coming, and
// waiting again at once would spin.
constexpr int kStaleArrivals = 2;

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
  // Once some of an echo has come, the rest comes no faster than the line
  // carries it, less a bridge's lead; then the next bytes to come, or
  // those that came meanwhile, end the wait for a new count.
  bool cameSinceLastLook = *have > 0;
  int staleArrivals = 0;
  const auto nextArrival = [&] {
    if (staleArrivals < kStaleArrivals) return awaitArrival(deadline);
    return sleepUntil(lookAgain()) ? Arrival::Woken : Arrival::Came;
  };
  while (*have < wanted && std::chrono::steady_clock::now() < deadline) {
    const auto rest = std::chrono::duration_cast<std::chrono::steady_clock::duration>(byteTime_ * (wanted - *have));
    if (cameSinceLastLook && rest > kBatchLead &&
        sleepUntil(std::min(deadline, std::chrono::steady_clock::now() + rest - kBatchLead))) {
      return;
    }
    const Arrival arrival = nextArrival();
    if (arrival == Arrival::Woken || arrival == Arrival::TimedOut) return;
    if (arrival == Arrival::Failed) {
      sleepUntil(lookAgain());
      return;
    }
    const std::optional<uint32_t> now = queued();
    if (!now) return;
    cameSinceLastLook = *now > *have;
    staleArrivals = cameSinceLastLook ? 0 : staleArrivals + 1;
    have = now;
  }
}

std::unique_lock<std::mutex> InputWait::takeHandle() {
  wake();
  return std::unique_lock<std::mutex>(handleLock_);
}

void InputWait::watch(intptr_t handle) {
  const std::unique_lock<std::mutex> lock = takeHandle();
  if (handle_ != -1) detachHandle();
  handle_ = handle;
  attachHandle();
}

void InputWait::setByteTime(Duration byteTime) {
  const std::unique_lock<std::mutex> lock = takeHandle();
  byteTime_ = byteTime;
}

void InputWait::unwatch() {
  const std::unique_lock<std::mutex> lock = takeHandle();
  if (handle_ != -1) detachHandle();
  handle_ = -1;
}

}  // namespace platform
