#pragma once

#include <memory>
#include <string>

// A lock that at most one process holds at a time, known by name: on Linux
// an exclusive flock on a lock file, on Windows a named mutex. The system
// drops it when the process ends, however it ends, so a killed copy never
// leaves a stale lock behind.
namespace platform {

class InstanceLock {
 public:
  // Tries to take the lock at once; never waits.
  explicit InstanceLock(const std::string& name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this object holds the lock.
  bool held() const;
  // Why the lock could not be taken when that is not another copy holding
  // it (a lock file that is a link, a folder or a FIFO, a folder that cannot
  // be written), with the lock's path or name; empty otherwise.
  const std::string& problem() const;

#ifndef _WIN32
  // The lock file of a name: in $XDG_RUNTIME_DIR when set and not empty,
  // otherwise in the temp folder with the user id added (the temp folder is
  // shared by all users). Characters other than letters, digits, '-', '_'
  // and '.' become '_'.
  static std::string lockFilePath(const std::string& name);
#endif

 private:
  // The system's hold on the lock; each system defines its own.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
