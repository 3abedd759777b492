#pragma once

#include <string>

namespace platform {

// A path that names the file itself, whatever its name. On Windows a name
// like COM3 or COM3.name in any folder means the device COM3; the port
// directory's entries have such names, so they are reached through the
// \\?\ namespace, which takes names as they are. Elsewhere the path itself.
std::string literalPath(const std::string& path);

}  // namespace platform
