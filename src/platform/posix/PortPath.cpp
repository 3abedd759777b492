/*
 * Maps port numbers to Linux serial device names and back: ports 1..128 are ttyUSB0..127 and
 * 129..256 are ttyACM0..127, unless a port directory replaces the devices.
 */
#include "platform/PortPath.h"

#include <charconv>

namespace platform {
namespace {

constexpr int kUsbPorts = 128;  // ttyUSB0..127 are ports 1..128, ttyACM0..127 follow

struct DeviceFamily {
  const char* prefix;
  int firstPort;
};

constexpr DeviceFamily kFamilies[] = {{"ttyUSB", 1}, {"ttyACM", kUsbPorts + 1}};

}  // namespace

std::string portDevicePath(int port) {
  if (port < kPortMin || port > kPortMax) return {};
  if (!portDirectory().empty()) return portDirectoryEntry(port);
  // Port 130 picks ttyACM and gives /dev/ttyACM1, since 130 minus 129 is 1.
  const DeviceFamily& family = port <= kUsbPorts ? kFamilies[0] : kFamilies[1];
  return std::string("/dev/") + family.prefix + std::to_string(port - family.firstPort);
}

int portNumberOfDevice(const std::string& deviceName) {
  for (const DeviceFamily& family : kFamilies) {
    const std::string prefix = family.prefix;
    if (deviceName.size() <= prefix.size() || deviceName.compare(0, prefix.size(), prefix) != 0)
      continue;
    const char* first = deviceName.data() + prefix.size();
    const char* last = deviceName.data() + deviceName.size();
    int index = -1;
    const auto [end, ec] = std::from_chars(first, last, index);
    // The digits must run to the end and stay below 128: 'ttyUSB6' gives 7, 'ttyACM5' gives 134,
    // and 'ttyUSB128' gives -1.
    if (ec != std::errc() || end != last || index < 0 || index >= kUsbPorts) return -1;
    return family.firstPort + index;
  }
  return -1;
}

}  // namespace platform
