#pragma once

// The entry points of the device search library (libDevFinder.so,
// DevFinder.dll), for a program that links it directly instead of binding it
// at run time.
#include "devfinder/DevFinderApi.h"

// Only these four leave the library.
#ifdef _WIN32
#define DEVFINDER_EXPORT extern "C" __declspec(dllexport)
#else
#define DEVFINDER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// A new search handle (never 0).
DEVFINDER_EXPORT int32_t OpenDll();
// Scans the serial devices now; answers their number (0 for an unknown handle).
DEVFINDER_EXPORT int32_t SearchUsbDev(int32_t handle);
// Fills the record of device index of the handle's last scan: 1 when it
// holds the device, else 0 with the record cleared (port 0, empty name).
DEVFINDER_EXPORT int32_t GetUsbDev(int32_t handle, int32_t index, UsbDevInfo* record);
// Ends the search; 1 when handle was open.
DEVFINDER_EXPORT int32_t CloseDll(int32_t handle);
