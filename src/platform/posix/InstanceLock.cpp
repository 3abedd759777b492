#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

struct InstanceLock::State {
  int fd = -1;
};

namespace {

std::string fileNameSafe(const std::string& name) {
  std::string safe = name;
  for (char& c : safe) {
    const bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    if (!keep) c = '_';
  }
  return safe;
}

std::string tempFolder() {
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : temp.string();
}

}  // namespace

std::string InstanceLock::lockFilePath(const std::string& name) {
  const std::string file = fileNameSafe(name);
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  if (runtimeDir != nullptr && *runtimeDir != '\0') return std::string(runtimeDir) + "/" + file + ".lock";
  return tempFolder() + "/" + file + "-" + std::to_string(getuid()) + ".lock";
}

InstanceLock::InstanceLock(const std::string& name) : state_(std::make_unique<State>()) {
  // O_NOFOLLOW: in a shared temp folder the path could be a planted symlink.
  const int fd = open(lockFilePath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  state_->fd = fd;
}

InstanceLock::~InstanceLock() {
  // The file stays: removing it would let a starting copy lock a file that
  // is about to vanish while a third one creates a new one beside it.
  if (held()) close(state_->fd);
}

bool InstanceLock::held() const { return state_->fd >= 0; }

}  // namespace platform
