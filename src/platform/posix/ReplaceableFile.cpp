/*
 * Decides whether a path may be written over: a missing entry passes, while a link, a non-regular
 * file or another user's file is refused.
 */
#include "platform/ReplaceableFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::error_code checkReplaceable(const std::filesystem::path& path) {
  struct stat info;
  // lstat judges a symbolic link itself rather than what it points to.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return {errno, std::generic_category()};
  }
  if (!S_ISREG(info.st_mode)) return FileRefusal::NotRegularFile;
  if (info.st_uid != ::geteuid()) return FileRefusal::OwnedByAnother;
  return {};
}

}  // namespace platform
