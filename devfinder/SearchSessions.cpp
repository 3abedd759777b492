/*
 * Keeps each open search's devices in a map keyed by handle. Every method holds the one mutex for
 * its whole body, so open, store, device and close can interleave across threads without seeing a
 * half-changed map.
 */
#include "SearchSessions.h"

#include <limits>

int32_t SearchSessions::open() {
  const std::lock_guard<std::mutex> guard(lock);
  do {
    // Handles count up and wrap from the int32 maximum back to 1, which skips 0. The loop then
    // steps past any handle still open: after a wrap with 1 still open, the next handle is 2.
    lastHandle = lastHandle == std::numeric_limits<int32_t>::max() ? 1 : lastHandle + 1;
  } while (sessions.count(lastHandle) != 0);
  sessions.emplace(lastHandle, FoundDevices{});
  return lastHandle;
}

bool SearchSessions::store(int32_t handle, FoundDevices devices) {
  const std::lock_guard<std::mutex> guard(lock);
  const auto session = sessions.find(handle);
  if (session == sessions.end()) return false;
  session->second = std::move(devices);
  return true;
}

std::optional<FoundDevice> SearchSessions::device(int32_t handle, int32_t index) const {
  const std::lock_guard<std::mutex> guard(lock);
  const auto session = sessions.find(handle);
  if (session == sessions.end() || index < 0 || static_cast<size_t>(index) >= session->second.size())
    return std::nullopt;
  return session->second[static_cast<size_t>(index)];
}

bool SearchSessions::close(int32_t handle) {
  const std::lock_guard<std::mutex> guard(lock);
  return sessions.erase(handle) != 0;
}
