#include "platform/LiteralPath.h"

#include <windows.h>

#include <algorithm>

namespace platform {

std::string literalPath(const std::string& path) {
  if (path.empty() || path.rfind("\\\\", 0) == 0) return path;
  // The namespace takes no relative parts and no forward slashes.
  std::string backslashed = path;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  // Only the folder is made full: made full itself, a name like COM3.name
  // would come back as the device \\.\COM3.
  const size_t cut = backslashed.find_last_of('\\');
  const std::string folder = cut == std::string::npos ? "." : backslashed.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? backslashed : backslashed.substr(cut + 1);
  char full[MAX_PATH * 2];
  const DWORD length = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return path;
  std::string literal = "\\\\?\\" + std::string(full, length);
  if (literal.back() != '\\') literal += '\\';
  return literal + name;
}

}  // namespace platform
