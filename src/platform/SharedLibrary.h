#pragma once

#include <string>

// Loading a shared library at run time and finding its entry points by name.
namespace platform {

using LibraryHandle = void*;

// Folder of the running executable, without a trailing slash; empty when the
// system cannot tell.
std::string executableDirectory();

// Loads a library. A file name with a slash is loaded from that path only; a
// bare name is looked for in the executable's folder first, then by the
// system's search order. Returns nullptr when the library cannot be loaded.
LibraryHandle loadLibrary(const std::string& file);

// Address of an exported entry point, or nullptr when the library has none
// of that name (or no library is given).
void* libraryEntry(LibraryHandle library, const char* name);

// Unloads a library from loadLibrary; nullptr is ignored.
void freeLibrary(LibraryHandle library);

}  // namespace platform
