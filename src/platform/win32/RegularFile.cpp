#include "platform/RegularFile.h"

#include "platform/LiteralPath.h"

#include <windows.h>

namespace platform {

std::optional<std::string> readRegularFile(const std::filesystem::path& path, size_t limit) {
  // Shared both ways: a writer may be replacing the file while it is read.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text(limit, '\0');
  size_t length = 0;
  // A disk file; a pipe or a device would make the read wait.
  bool readable = GetFileType(file) == FILE_TYPE_DISK;
  while (readable && length < limit) {
    DWORD got = 0;
    readable = ReadFile(file, text.data() + length, static_cast<DWORD>(limit - length), &got, nullptr);
    if (got == 0) break;
    length += got;
  }
  CloseHandle(file);
  if (!readable) return std::nullopt;
  text.resize(length);
  return text;
}

std::optional<std::string> readRegularFile(const std::string& path, size_t limit) {
  const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));
  return readRegularFile(std::filesystem::path(wide), limit);
}

bool entryExists(const std::string& path) {
  // The folder's listing, not the file's attributes: under wine those fail
  // for a link to a terminal, and a listing opens nothing.
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(literalPath(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

}  // namespace platform
