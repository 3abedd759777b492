#include "UsbSerialScan.h"

#include "platform/PortPath.h"

// initguid first: the class and property keys below are defined here, not
// taken from a library.
#include <initguid.h>
#include <windows.h>
#include <devguid.h>
#include <devpkey.h>
#include <setupapi.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace {

using DeviceList = std::unique_ptr<std::remove_pointer_t<HDEVINFO>, decltype(&SetupDiDestroyDeviceInfoList)>;
using RegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&RegCloseKey)>;

// The port number from the device's "PortName" value ("COM7" -> 7).
int portOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
  const RegistryKey key(SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ),
                        RegCloseKey);
  if (key.get() == INVALID_HANDLE_VALUE) return -1;
  char name[32] = {};
  DWORD size = sizeof name - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key.get(), "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return -1;
  return platform::portNumberOfDevice(name);
}

std::string utf8(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string converted(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), bytes, nullptr, nullptr);
  converted.pop_back();  // the terminating zero
  return converted;
}

// The description the USB device reports of itself (its product string);
// none for a port whose bus reports nothing, such as the board's own ports.
std::optional<std::string> busReportedName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
  wchar_t text[540] = {};
  DEVPROPTYPE type = 0;
  if (!SetupDiGetDevicePropertyW(devices, &device, &DEVPKEY_Device_BusReportedDeviceDesc, &type,
                                 reinterpret_cast<BYTE*>(text), sizeof text - sizeof text[0], nullptr, 0) ||
      type != DEVPROP_TYPE_STRING)
    return std::nullopt;
  return utf8(text);
}

}  // namespace

FoundDevices scanUsbSerialDevices() {
  FoundDevices found;
  const DeviceList devices(SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT),
                           SetupDiDestroyDeviceInfoList);
  if (devices.get() == INVALID_HANDLE_VALUE) return found;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices.get(), index, &device); ++index) {
    const int port = portOf(devices.get(), device);
    if (port < 0) continue;
    if (std::optional<std::string> name = busReportedName(devices.get(), device))
      found.push_back({port, std::move(*name)});
  }
  sortByPort(found);
  return found;
}
