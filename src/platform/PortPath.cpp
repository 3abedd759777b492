/*
 * Reads the port directory from the environment and builds a port's entry in it, keeping numbers
 * to 1..256.
 */
#include "platform/PortPath.h"

#include <cstdlib>

namespace platform {

std::string portDirectory() {
  const char* dir = std::getenv("ZR5310_PORT_DIR");
  return dir ? std::string(dir) : std::string();
}

std::string portDirectoryEntry(int port) {
  const std::string dir = portDirectory();
  // An unset or empty directory, or a port such as 0 or 257, gives an empty text.
  if (dir.empty() || port < kPortMin || port > kPortMax) return {};
  return dir + "/COM" + std::to_string(port);
}

}  // namespace platform
