#pragma once

#include <string>

// Port numbers 1..256 and the device behind each one. The serial layer and
// the device search library both go through here so the two never disagree.
namespace platform {

inline constexpr int kPortMin = 1;
inline constexpr int kPortMax = 256;

// Folder that replaces the real devices when set and not empty (tests, demo).
std::string portDirectory();

// Device path for a port number, or an empty text for a number outside 1..256.
// With a port directory: "<dir>/COM<n>". Otherwise /dev/ttyUSB<n-1> for
// 1..128 and /dev/ttyACM<n-129> for 129..256.
std::string portDevicePath(int port);

// Port number of a kernel device name ("ttyUSB6" -> 7, "ttyACM0" -> 129),
// or -1 when the name has no port number.
int portNumberOfDevice(const std::string& deviceName);

}  // namespace platform
