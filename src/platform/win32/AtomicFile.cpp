#include "platform/AtomicFile.h"

#include <windows.h>

#include <algorithm>

#include "platform/ReplaceableFile.h"

namespace platform {
namespace {

std::error_code lastError() { return {static_cast<int>(GetLastError()), std::system_category()}; }

std::error_code writeAll(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size(), MAXDWORD));
    if (!WriteFile(file, content.data(), chunk, &wrote, nullptr)) return lastError();
    content.remove_prefix(wrote);
  }
  return {};
}

// Writes the content to a new file and flushes it to the disk.
std::error_code writeFlushed(const std::filesystem::path& file, std::string_view content) {
  // Not shared: a half-written file is nobody's to read; one a crashed run
  // left is written over. The folder's inherited permissions (the user's
  // profile) keep it the owner's.
  const HANDLE handle =
      CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastError();
  std::error_code ec = writeAll(handle, content);
  if (!ec && !FlushFileBuffers(handle)) ec = lastError();
  if (!CloseHandle(handle) && !ec) ec = lastError();
  return ec;
}

}  // namespace

std::error_code replaceFileAtomically(const std::filesystem::path& file, std::string_view content) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code ec = checkReplaceable(file);
  if (ec) return ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return ec;
  std::filesystem::path temporary = file;
  temporary += L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
  ec = writeFlushed(temporary, content);
  // Write-through: the rename has reached the disk when the call returns.
  if (!ec && !MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ec = lastError();
  if (ec) DeleteFileW(temporary.c_str());
  return ec;
}

}  // namespace platform
