#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// What the device search library offers: four C entry points and the device
// record they fill. The library and the program are built apart, so the
// record is fixed byte for byte: 556 bytes, the port number at 12..15
// (little-endian), the name at 16..555.
static_assert(std::endian::native == std::endian::little, "the record's port is little-endian");

struct UsbDevInfo {
  unsigned char reserved[12];  // the library's own; the program never reads it
  int32_t comPort;
  char name[540];  // NUL-terminated within these bytes
};
static_assert(sizeof(UsbDevInfo) == 556);
static_assert(offsetof(UsbDevInfo, comPort) == 12);
static_assert(offsetof(UsbDevInfo, name) == 16);

extern "C" {
// A search handle; 0 when the search cannot be made.
using OpenDllProc = int32_t (*)();
// Number of devices of the search; indexes run from 0 to this number - 1.
using SearchUsbDevProc = int32_t (*)(int32_t handle);
// Fills the record of one device.
using GetUsbDevProc = int32_t (*)(int32_t handle, int32_t index, UsbDevInfo* record);
// Ends the search and releases its handle.
using CloseDllProc = int32_t (*)(int32_t handle);
}
