#pragma once

#include <string>

// Port numbers 1..256 and the device behind each one. The serial layer and
// the device search library both go through here so the two never disagree.
namespace platform {

inline constexpr int kPortMin = 1;
inline constexpr int kPortMax = 256;

// Folder that replaces the real devices when set and not empty (tests, demo).
std::string portDirectory();

// The entry "<dir>/COM<n>" of a port in the port directory, where a
// simulated device publishes itself; empty without a port directory or for
// a number outside 1..256.
std::string portDirectoryEntry(int port);

// Device path for a port number, or an empty text for a number outside 1..256.
// On Linux: with a port directory its entry, otherwise /dev/ttyUSB<n-1> for
// 1..128 and /dev/ttyACM<n-129> for 129..256. On Windows always
// "\\.\COM<n>": there a port directory only publishes the devices' names,
// and a test maps the COM port itself onto the simulated device.
std::string portDevicePath(int port);

// Port number of a device name as the system calls its serial ports
// ("ttyUSB6" -> 7, "ttyACM0" -> 129 on Linux; "COM7" -> 7 on Windows), or -1
// when the name has no port number.
int portNumberOfDevice(const std::string& deviceName);

}  // namespace platform
