#include "platform/InputWait.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

// The wake is an event descriptor: a stop request or a change of the port
// makes it readable, and the pause that sees it empties it. Arrivals are
// edges of an epoll set that holds the port: the terminal signals every
// batch of bytes it receives, also while earlier ones wait unread.
struct InputWait::State {
  int wakeFd = -1;
  int arrivalsFd = -1;
  bool portInSet = false;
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
  // Without it, or without the port in it, a pause that waits for bytes
  // lasts a millisecond, as the blind pause did.
  state_->arrivalsFd = epoll_create1(EPOLL_CLOEXEC);
}

InputWait::~InputWait() {
  if (state_->wakeFd >= 0) close(state_->wakeFd);
  if (state_->arrivalsFd >= 0) close(state_->arrivalsFd);
}

void InputWait::attachHandle() {
  epoll_event arrivals{};
  arrivals.events = EPOLLIN | EPOLLET;
  state_->portInSet = state_->arrivalsFd >= 0 &&
                      epoll_ctl(state_->arrivalsFd, EPOLL_CTL_ADD, static_cast<int>(handle_), &arrivals) == 0;
}

void InputWait::detachHandle() {
  if (state_->portInSet) epoll_ctl(state_->arrivalsFd, EPOLL_CTL_DEL, static_cast<int>(handle_), nullptr);
  state_->portInSet = false;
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

InputWait::Arrival InputWait::awaitArrival(TimePoint deadline) {
  if (!state_->portInSet) return Arrival::Failed;
  pollfd fds[2] = {{state_->arrivalsFd, POLLIN, 0}, {state_->wakeFd, POLLIN, 0}};
  const int ready = pollUntil(fds, 2, deadline);
  if (ready < 0) return Arrival::Failed;
  if (ready == 0) return Arrival::TimedOut;
  if (fds[1].revents & POLLIN) {
    empty(state_->wakeFd);
    return Arrival::Woken;
  }
  // Taking the edge lets the next wait sleep until bytes come again.
  epoll_event arrival{};
  if (epoll_wait(state_->arrivalsFd, &arrival, 1, 0) != 1) return Arrival::Failed;
  if (arrival.events & (EPOLLHUP | EPOLLERR)) return Arrival::Failed;  // hung up, or an error
  return Arrival::Came;
}

std::optional<uint32_t> InputWait::queued() const {
  int count = 0;
  if (ioctl(static_cast<int>(handle_), FIONREAD, &count) != 0 || count < 0) return std::nullopt;
  return static_cast<uint32_t>(count);
}

}  // namespace platform
