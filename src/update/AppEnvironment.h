#pragma once

#include "platform/InstanceLock.h"
#include "platform/PortPath.h"

// The run's environment: whether this process is the only running copy of
// the program, and the number of the COM port the update uses.
class AppEnvironment {
 public:
  static constexpr const char* kMutexName = "Kova QT-4321C APP Exclusive Mutex ZR-5310";

  // Takes the single-instance lock of `mutexName` if no other process holds
  // it; the lock is released when the environment goes. The COM port starts at 1.
  explicit AppEnvironment(const char* mutexName);
  AppEnvironment(const AppEnvironment&) = delete;
  AppEnvironment& operator=(const AppEnvironment&) = delete;

  // 1 when this process holds the lock, 0 when another copy does or the lock
  // could not be made.
  int isFirstInstance() const { return lock_.held() ? 1 : 0; }
  // Why the lock could not be made, when no other copy holds it; empty
  // otherwise.
  const std::string& lockProblem() const { return lock_.problem(); }

  // Always within getComMin()..getComMax(): SetComPort is the only way in.
  int getComPort() const { return comPort_; }
  // Stores n only when it lies within the range; returns the port in use either way.
  int setComPort(int n);
  int getComMin() const { return platform::kPortMin; }
  int getComMax() const { return platform::kPortMax; }

 private:
  platform::InstanceLock lock_;
  int comPort_ = platform::kPortMin;
};
