#pragma once

#include "FoundDevice.h"

// The USB serial devices the system knows, named by the USB device's product
// string: on Linux the ttyUSB* and ttyACM* whose parent is a USB device, on
// Windows the ports whose bus reports a device description. Each system has
// its own folder.
FoundDevices scanUsbSerialDevices();
