#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ReplaceableFile.h"

namespace platform {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Never follows a link, never becomes the controlling terminal, and never
// waits: a FIFO put in the file's place after the check fails at once.
constexpr int kOpenFlags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

// What was opened is still a regular file of this user; emptied, and back
// to blocking writes.
std::error_code takeOpened(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return lastError();
  if (!S_ISREG(info.st_mode)) return FileRefusal::NotRegularFile;
  if (info.st_uid != ::geteuid()) return FileRefusal::OwnedByAnother;
  if (::ftruncate(fd, 0) != 0) return lastError();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return lastError();
  return {};
}

}  // namespace

std::FILE* createPrivateFile(const std::string& path, std::error_code& error) {
  error = checkReplaceable(path);
  if (error) return nullptr;
  // O_EXCL: the mode is given only to a file made here; an existing file of
  // the user keeps the mode the user gave it.
  int fd = ::open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), kOpenFlags);
  if (fd < 0) {
    error = lastError();
    return nullptr;
  }
  error = takeOpened(fd);
  std::FILE* file = error ? nullptr : ::fdopen(fd, "w");
  if (file == nullptr) {
    if (!error) error = lastError();
    ::close(fd);
  }
  return file;
}

}  // namespace platform
