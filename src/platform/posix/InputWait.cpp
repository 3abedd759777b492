#include "platform/InputWait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

// The wake is an event descriptor: a stop request or a change of the port
// makes it readable, and the pause that sees it empties it.
struct InputWait::State {
  int wakeFd = -1;
};

namespace {

timespec timeLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  return {static_cast<time_t>(seconds.count()),
          static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
}

void empty(int wakeFd) {
  uint64_t count = 0;
  while (read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

// ppoll until something is ready or the deadline; 0 when the deadline came.
int pollUntil(pollfd* fds, nfds_t count, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const timespec left = timeLeft(deadline);
    const int ready = ppoll(fds, count, &left, nullptr);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

}  // namespace

InputWait::InputWait() : state_(std::make_unique<State>()) {
  // Without one (no descriptor left) poll skips the negative entry: a pause
  // then lasts its bound, as the blind pause did.
  state_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

InputWait::~InputWait() {
  if (state_->wakeFd >= 0) close(state_->wakeFd);
}

void InputWait::wake() {
  if (state_->wakeFd < 0) return;
  const uint64_t one = 1;
  while (write(state_->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool InputWait::sleepUntil(TimePoint deadline) {
  pollfd wakeUp{state_->wakeFd, POLLIN, 0};
  const int ready = pollUntil(&wakeUp, 1, deadline);
  if (ready <= 0) return false;
  empty(state_->wakeFd);
  return true;
}

InputWait::Arrival InputWait::awaitFirstByte(TimePoint deadline) {
  pollfd fds[2] = {{static_cast<int>(handle_), POLLIN, 0}, {state_->wakeFd, POLLIN, 0}};
  const int ready = pollUntil(fds, 2, deadline);
  if (ready < 0) return Arrival::Failed;
  if (ready == 0) return Arrival::TimedOut;
  if (fds[1].revents & POLLIN) {
    empty(state_->wakeFd);
    return Arrival::Woken;
  }
  if (fds[0].revents & POLLIN) return Arrival::Came;
  return Arrival::Failed;  // hung up, an error, or no longer a descriptor
}

std::optional<uint32_t> InputWait::queued() const {
  int count = 0;
  if (ioctl(static_cast<int>(handle_), FIONREAD, &count) != 0 || count < 0) return std::nullopt;
  return static_cast<uint32_t>(count);
}

}  // namespace platform
