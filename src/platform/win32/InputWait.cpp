#include "platform/InputWait.h"

#include <windows.h>

#include <algorithm>

namespace platform {

// The wake is an auto-reset event that the pause seeing it clears; the
// port's receive event (EV_RXCHAR, which the serial device asks for when it
// opens) is waited for with an overlapped WaitCommEvent of its own. That
// wait stays under way from one pause to the next until a byte ends it: a
// cancelled one may still write its record later (wine appeared to), so the
// record lives here, and only a port that goes ends the wait, for good.
struct InputWait::State {
  HANDLE wakeEvent = nullptr;
  HANDLE commEvent = nullptr;
  OVERLAPPED overlapped{};
  DWORD events = 0;
  bool waiting = false;
};

namespace {

// Whole milliseconds until the deadline, rounded up so that a pause never
// ends before it.
DWORD msUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
}

HANDLE portOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// Without the events (no handles left) a pause lasts its bound, as the
// blind pause did.
InputWait::InputWait() : state_(std::make_unique<State>()) {
  state_->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  state_->commEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

InputWait::~InputWait() {
  if (state_->wakeEvent != nullptr) CloseHandle(state_->wakeEvent);
  if (state_->commEvent != nullptr) CloseHandle(state_->commEvent);
}

void InputWait::wake() {
  if (state_->wakeEvent != nullptr) SetEvent(state_->wakeEvent);
}

bool InputWait::sleepUntil(TimePoint deadline) {
  if (state_->wakeEvent == nullptr) {
    Sleep(msUntil(deadline));
    return false;
  }
  return WaitForSingleObject(state_->wakeEvent, msUntil(deadline)) == WAIT_OBJECT_0;
}

// The serial device asks for the receive event when it opens the port.
void InputWait::attachHandle() {}

// Setting the event mask again ends a WaitCommEvent under way, where a
// cancel alone may not stop it; the wait is over before the port closes.
void InputWait::detachHandle() {
  if (!state_->waiting) return;
  const HANDLE port = portOf(handle_);
  SetCommMask(port, EV_RXCHAR);
  CancelIoEx(port, &state_->overlapped);
  DWORD unused = 0;
  GetOverlappedResult(port, &state_->overlapped, &unused, TRUE);
  state_->waiting = false;
}

InputWait::Arrival InputWait::awaitArrival(TimePoint deadline) {
  if (state_->commEvent == nullptr || state_->wakeEvent == nullptr) return Arrival::Failed;
  const HANDLE port = portOf(handle_);
  if (!state_->waiting) {
    state_->overlapped = {};
    state_->overlapped.hEvent = state_->commEvent;
    ResetEvent(state_->commEvent);
    // A character that came since the last wait completes it at once; the
    // caller then counts again.
    if (WaitCommEvent(port, &state_->events, &state_->overlapped)) return Arrival::Came;
    if (GetLastError() != ERROR_IO_PENDING) return Arrival::Failed;
    state_->waiting = true;
  }
  const HANDLE events[2] = {state_->commEvent, state_->wakeEvent};
  const DWORD which = WaitForMultipleObjects(2, events, FALSE, msUntil(deadline));
  if (which == WAIT_OBJECT_0 + 1) return Arrival::Woken;
  if (which == WAIT_TIMEOUT) return Arrival::TimedOut;
  if (which != WAIT_OBJECT_0) return Arrival::Failed;
  state_->waiting = false;
  DWORD unused = 0;
  return GetOverlappedResult(port, &state_->overlapped, &unused, TRUE) ? Arrival::Came : Arrival::Failed;
}

std::optional<uint32_t> InputWait::queued() const {
  DWORD errors = 0;  // line errors are the reading side's to clear; they are not reported
  COMSTAT stat{};
  if (!ClearCommError(portOf(handle_), &errors, &stat)) return std::nullopt;
  return stat.cbInQue;
}

}  // namespace platform
