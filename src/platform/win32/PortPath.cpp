#include "platform/PortPath.h"

#include <charconv>
#include <string_view>

namespace platform {

std::string portDevicePath(int port) {
  if (port < kPortMin || port > kPortMax) return {};
  // The device namespace reaches COM10 and above too, which a bare name does not.
  return "\\\\.\\COM" + std::to_string(port);
}

int portNumberOfDevice(const std::string& deviceName) {
  constexpr std::string_view prefix = "COM";
  if (deviceName.size() <= prefix.size() || deviceName.compare(0, prefix.size(), prefix) != 0) return -1;
  const char* last = deviceName.data() + deviceName.size();
  int port = -1;
  const auto [end, ec] = std::from_chars(deviceName.data() + prefix.size(), last, port);
  if (ec != std::errc() || end != last || port < kPortMin || port > kPortMax) return -1;
  return port;
}

}  // namespace platform
