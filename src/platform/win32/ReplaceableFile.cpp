#include "platform/ReplaceableFile.h"

#include <windows.h>

namespace platform {

// A user's files are kept apart by the folders' access rights, so only the
// kind of the entry is looked at.
std::error_code checkReplaceable(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return {static_cast<int>(error), std::system_category()};
  }
  constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if ((attributes & kNotAFile) != 0) return FileRefusal::NotRegularFile;
  return {};
}

}  // namespace platform
