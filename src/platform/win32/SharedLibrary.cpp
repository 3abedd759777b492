/*
 * Puts the Win32 module loader behind the platform library calls. A name with a path separator is
 * loaded as given, while a bare file name is tried first in the executable's own folder and only
 * then by the system search. Handles stay opaque LibraryHandle values, and null stands for failure
 * all through.
 */
#include "platform/SharedLibrary.h"

#include <windows.h>

namespace platform {
namespace {

LibraryHandle open(const std::string& path) { return reinterpret_cast<LibraryHandle>(LoadLibraryA(path.c_str())); }

}  // namespace

std::string executableDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A zero length means the call failed, and a length that fills the buffer means the path was cut
  // short. Both give an empty folder, which loadLibrary treats as no folder.
  if (length == 0 || length >= sizeof path) return {};
  const std::string exe(path, length);
  const size_t separator = exe.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : exe.substr(0, separator);
}

LibraryHandle loadLibrary(const std::string& file) {
  if (file.empty()) return nullptr;
  if (file.find_first_of("\\/") != std::string::npos) return open(file);
  // A copy in a folder earlier in the search order must not take the place
  // of the one the program brings.
  const std::string dir = executableDirectory();
  if (!dir.empty()) {
    if (LibraryHandle beside = open(dir + "\\" + file)) return beside;
  }
  return open(file);
}

void* libraryEntry(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void freeLibrary(LibraryHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace platform
