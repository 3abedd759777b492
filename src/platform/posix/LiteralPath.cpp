/*
 * Outside Windows a name has no device meaning, so the path is returned unchanged.
 */
#include "platform/LiteralPath.h"

namespace platform {

std::string literalPath(const std::string& path) { return path; }

}  // namespace platform
