#pragma once

#include "FoundDevice.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

// The open searches of the library, each under its own non-zero handle and
// holding the devices of its last scan. Safe to use from several threads.
class SearchSessions {
 public:
  // A new handle, never 0 and never one still open.
  int32_t open();
  // Stores a scan's devices under handle; false for a handle that is not open.
  bool store(int32_t handle, FoundDevices devices);
  // The device at index of handle's last scan, or none.
  std::optional<FoundDevice> device(int32_t handle, int32_t index) const;
  // Releases handle; false for a handle that is not open.
  bool close(int32_t handle);

 private:
  mutable std::mutex lock;
  std::map<int32_t, FoundDevices> sessions;
  int32_t lastHandle = 0;
};
