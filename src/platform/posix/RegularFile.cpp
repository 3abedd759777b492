/*
 * Reads at most a given number of bytes from a regular file, and tells whether a path names any
 * entry at all.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::optional<std::string> readRegularFile(const std::filesystem::path& path, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info;
  // The buffer is sized to the limit up front and cut to the bytes read, so a longer file comes
  // back truncated to the limit.
  std::string text(limit, '\0');
  size_t length = 0;
  // Opened nonblocking so a FIFO cannot stall the open; anything but a regular file then counts as
  // unreadable.
  bool readable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  while (readable && length < limit) {
    const ssize_t got = ::read(fd, text.data() + length, limit - length);
    if (got == 0) break;
    // An interrupted read is retried; any other error yields nothing, even after some bytes
    // arrived.
    readable = got > 0 || errno == EINTR;
    if (got > 0) length += static_cast<size_t>(got);
  }
  ::close(fd);
  if (!readable) return std::nullopt;
  text.resize(length);
  return text;
}

std::optional<std::string> readRegularFile(const std::string& path, size_t limit) {
  return readRegularFile(std::filesystem::path(path), limit);
}

bool entryExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace platform
