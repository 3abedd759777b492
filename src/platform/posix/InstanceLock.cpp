#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/ReplaceableFile.h"

namespace platform {

struct InstanceLock::State {
  int fd = -1;
  std::string problem;
};

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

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
  const std::string path = lockFilePath(name);
  // In a shared temp folder the path could be a planted link or FIFO, or a
  // file another user holds locked: none of them is taken for the lock.
  std::error_code refusal = checkReplaceable(path);
  const int fd = refusal ? -1 : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (!refusal && fd < 0) refusal = lastError();
  if (refusal) {
    state_->problem = "cannot use the lock file " + path + ": " + refusal.message();
    return;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) state_->problem = "cannot lock " + path + ": " + lastError().message();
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

const std::string& InstanceLock::problem() const { return state_->problem; }

}  // namespace platform
