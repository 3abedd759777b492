#pragma once

#include <string>

namespace platform {

// A path that names the file itself, whatever its name. On Windows a name
// like COM3.name in any folder means the device COM3; the port directory's
// name files have such names, so they are reached through the namespace
// \\?\ that takes names as they are. (The entry COM3 itself is then
// the port, which exists when the COM port does.) Elsewhere the path itself.
std::string literalPath(const std::string& path);

}  // namespace platform
