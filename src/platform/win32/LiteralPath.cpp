#include "platform/LiteralPath.h"

#include <windows.h>

#include <algorithm>

namespace platform {

std::string literalPath(const std::string& path) {
  if (path.empty() || path.rfind("\\\\", 0) == 0) return path;
  // The namespace takes no relative parts and no forward slashes.
  std::string backslashed = path;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  char full[MAX_PATH * 2];
  const DWORD length = GetFullPathNameA(backslashed.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return path;
  return "\\\\?\\" + std::string(full, length);
}

}  // namespace platform
