#include "platform/InstanceLock.h"

#include <windows.h>

#include <system_error>

namespace platform {

struct InstanceLock::State {
  HANDLE mutex = nullptr;
  std::string problem;
};

InstanceLock::InstanceLock(const std::string& name) : state_(std::make_unique<State>()) {
  // Not owned: the mutex's existence is the lock, and it lasts as long as a
  // handle to it is open.
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    const std::error_code error(static_cast<int>(GetLastError()), std::system_category());
    state_->problem = "cannot make the lock " + name + ": " + error.message();
    return;
  }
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

const std::string& InstanceLock::problem() const { return state_->problem; }

}  // namespace platform
