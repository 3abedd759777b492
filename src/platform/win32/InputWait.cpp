#include "platform/InputWait.h"

#include <windows.h>

#include <algorithm>

namespace platform {

// The wake is an auto-reset event that the pause seeing it clears; the
// port's receive event (EV_RXCHAR, which the serial device asks for when it
// opens) is waited for with an overlapped WaitCommEvent of its own.
struct InputWait::State {
  HANDLE wakeEvent = nullptr;
  HANDLE commEvent = nullptr;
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
void InputWait::detachHandle() {}

InputWait::Arrival InputWait::awaitArrival(TimePoint deadline) {
  if (state_->commEvent == nullptr || state_->wakeEvent == nullptr) return Arrival::Failed;
  const HANDLE port = portOf(handle_);
  OVERLAPPED overlapped{};
  overlapped.hEvent = state_->commEvent;
  ResetEvent(state_->commEvent);
  DWORD mask = 0;
  // A character that came since the last wait completes it at once; the
  // caller then finds the port empty and waits again.
  if (WaitCommEvent(port, &mask, &overlapped)) return Arrival::Came;
  if (GetLastError() != ERROR_IO_PENDING) return Arrival::Failed;
  const HANDLE events[2] = {state_->commEvent, state_->wakeEvent};
  const DWORD which = WaitForMultipleObjects(2, events, FALSE, msUntil(deadline));
  DWORD unused = 0;
  if (which == WAIT_OBJECT_0) return GetOverlappedResult(port, &overlapped, &unused, FALSE) ? Arrival::Came : Arrival::Failed;
  // The wait must be over before its record goes out of scope.
  CancelIoEx(port, &overlapped);
  GetOverlappedResult(port, &overlapped, &unused, TRUE);
  if (which == WAIT_OBJECT_0 + 1) return Arrival::Woken;
  return which == WAIT_TIMEOUT ? Arrival::TimedOut : Arrival::Failed;
}

std::optional<uint32_t> InputWait::queued() const {
  DWORD errors = 0;  // line errors are the reading side's to clear; they are not reported
  COMSTAT stat{};
  if (!ClearCommError(portOf(handle_), &errors, &stat)) return std::nullopt;
  return stat.cbInQue;
}

}  // namespace platform
