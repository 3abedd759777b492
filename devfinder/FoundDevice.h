#pragma once

#include <algorithm>
#include <string>
#include <vector>

// One serial device the search found: its port number (1..256) and the name
// its USB device gives itself.
struct FoundDevice {
  int port = 0;
  std::string name;
};

using FoundDevices = std::vector<FoundDevice>;

// Searches report devices by port number, whatever order the system lists them in.
inline void sortByPort(FoundDevices& devices) {
  std::sort(devices.begin(), devices.end(),
            [](const FoundDevice& a, const FoundDevice& b) { return a.port < b.port; });
}
