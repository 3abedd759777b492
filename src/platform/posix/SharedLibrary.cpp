/*
 * Loads shared libraries, preferring a copy beside the running executable for bare names, and
 * looks up and frees their entries through the dynamic loader.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace platform {
namespace {

// RTLD_NOW resolves every symbol at load, so a missing one fails here; RTLD_LOCAL keeps its
// symbols out of later lookups.
LibraryHandle open(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

}  // namespace

std::string executableDirectory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // A link that fills the whole buffer may be cut short, so it is refused; empty means the folder
  // is unknown.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return {};
  const std::string exe(path, static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  // For an executable at /prog the slash sits at 0, giving / rather than an empty string.
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

LibraryHandle loadLibrary(const std::string& file) {
  if (file.empty()) return nullptr;
  // A name with a slash is already a path and goes to the loader as given.
  if (file.find('/') != std::string::npos) return open(file);
  // An installed program brings its own copy; a copy elsewhere on the system
  // must not take its place.
  const std::string dir = executableDirectory();
  if (!dir.empty()) {
    if (LibraryHandle beside = open(dir + "/" + file)) return beside;
  }
  return open(file);
}

void* libraryEntry(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return dlsym(library, name);
}

void freeLibrary(LibraryHandle library) {
  if (library != nullptr) dlclose(library);
}

}  // namespace platform
