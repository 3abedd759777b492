#include "platform/InstanceLock.h"

#include <windows.h>

namespace platform {

struct InstanceLock::State {
  HANDLE mutex = nullptr;
};

InstanceLock::InstanceLock(const std::string& name) : state_(std::make_unique<State>()) {
  // Not owned: the mutex's existence is the lock, and it lasts as long as a
  // handle to it is open.
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return;
  }
  state_->mutex = mutex;
}

InstanceLock::~InstanceLock() {
  if (held()) CloseHandle(state_->mutex);
}

bool InstanceLock::held() const { return state_->mutex != nullptr; }

}  // namespace platform
