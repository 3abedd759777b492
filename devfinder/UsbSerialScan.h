#pragma once

#include "FoundDevice.h"

// The USB serial devices the system knows (ttyUSB* and ttyACM* whose parent
// is a USB device), named by the USB device's product string.
FoundDevices scanUsbSerialDevices();
