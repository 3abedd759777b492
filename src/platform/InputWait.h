#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// The pause between two ticks of the update, made to end as soon as the
// bytes the update waits for have come. Another thread may pause here while
// the serial device that owns this object is opened and closed: the device
// watches and unwatches its handle, and wakes the pause when it does. Only
// waits for readiness; it never reads.
class InputWait {
 public:
  using Duration = std::chrono::nanoseconds;

  // What may end one pause besides its bound and a wake. Without input to
  // watch the pause lasts its bound; with it, the pause also ends once the
  // port holds the awaited echo, or, when no echo is awaited, the port's
  // first byte.
  struct Pause {
    std::chrono::milliseconds bound{1};
    std::optional<uint32_t> awaitedBytes;  // none: a plain pause
  };

  InputWait();
  ~InputWait();
  InputWait(const InputWait&) = delete;
  InputWait& operator=(const InputWait&) = delete;

  // Any thread, one at a time.
  void pause(const Pause& pause);
  // Ends the pause under way, or the next one (a stop request, a change of
  // the port). Any thread.
  void wake();

  // The serial device's own use, on the thread that opens and closes it.
  // The handle is the system's (a descriptor or a HANDLE); byteTime is the
  // time the line takes for one byte.
  void watch(intptr_t handle);
  void setByteTime(Duration byteTime);
  // Returns once no pause uses the handle any more, so that it can close.
  void unwatch();

 private:
  // What the pause loop asks of the system; each system defines these.
  enum class Arrival { Came, Woken, TimedOut, Failed };
  // Bytes the watched port holds; nothing when it cannot tell.
  std::optional<uint32_t> queued() const;
  using TimePoint = std::chrono::steady_clock::time_point;
  // Until bytes come to the port, a wake, or the deadline. Bytes that came
  // since the last such wait may end it at once: the caller counts again.
  Arrival awaitArrival(TimePoint deadline);
  // The watched handle starts and stops being waited on; the lock is held.
  void attachHandle();
  void detachHandle();
  // Until a wake (true) or the deadline (false).
  bool sleepUntil(TimePoint deadline);
  // The pause that watches the port; the lock is held.
  void watchInput(uint32_t awaited, TimePoint deadline);
  // The lock for a change of the handle, once the pause under way is woken.
  std::unique_lock<std::mutex> takeHandle();

  struct State;
  std::unique_ptr<State> state_;
  // Held by a pause while it uses the handle, and by unwatch.
  std::mutex handleLock_;
  intptr_t handle_ = -1;
  Duration byteTime_{};
};

}  // namespace platform
