#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::FILE* createPrivateFile(const std::string& path, std::error_code& error) {
  // fchmod as well: an existing file keeps its mode through O_CREAT.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::fchmod(fd, 0600) != 0) {
    error = std::error_code(errno, std::generic_category());
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "w");
  if (file == nullptr) {
    error = std::error_code(errno, std::generic_category());
    ::close(fd);
  }
  return file;
}

}  // namespace platform
