#include "DevFinder.h"

#include "PortDirectoryScan.h"
#include "SearchSessions.h"
#include "UsbSerialScan.h"

#include "platform/PortPath.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

namespace {

SearchSessions& sessions() {
  static SearchSessions open;
  return open;
}

FoundDevices scanDevices() {
  return platform::portDirectory().empty() ? scanUsbSerialDevices() : scanPortDirectory();
}

bool continuesACharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

void fillRecord(const FoundDevice& device, UsbDevInfo& record) {
  record.comPort = device.port;
  // A name too long for the record is cut where a character begins: cut
  // inside one, it would end in bytes that are no text.
  size_t length = std::min(device.name.size(), sizeof record.name - 1);
  while (length > 0 && length < device.name.size() && continuesACharacter(device.name[length])) --length;
  std::memcpy(record.name, device.name.data(), length);
  record.name[length] = '\0';
}

}  // namespace

int32_t OpenDll() { return sessions().open(); }

// Scans again on every call, so that a radio that has just restarted is seen.
// With a port directory set, that directory replaces the real devices.
int32_t SearchUsbDev(int32_t handle) {
  FoundDevices devices = scanDevices();
  const size_t count = std::min<size_t>(devices.size(), std::numeric_limits<int32_t>::max());
  if (!sessions().store(handle, std::move(devices))) return 0;
  return static_cast<int32_t>(count);
}

// Never writes past the record, and clears it first so that it never shows a
// stale device.
int32_t GetUsbDev(int32_t handle, int32_t index, UsbDevInfo* record) {
  if (record == nullptr) return 0;
  *record = UsbDevInfo{};
  const std::optional<FoundDevice> device = sessions().device(handle, index);
  if (!device) return 0;
  fillRecord(*device, *record);
  return 1;
}

int32_t CloseDll(int32_t handle) { return sessions().close(handle) ? 1 : 0; }

static_assert(std::is_same_v<decltype(&OpenDll), OpenDllProc>);
static_assert(std::is_same_v<decltype(&SearchUsbDev), SearchUsbDevProc>);
static_assert(std::is_same_v<decltype(&GetUsbDev), GetUsbDevProc>);
static_assert(std::is_same_v<decltype(&CloseDll), CloseDllProc>);
