#pragma once

#include "FoundDevice.h"

// The devices of the port directory (ZR5310_PORT_DIR): every entry COM<n>
// (n = 1..256) that exists and has a companion COM<n>.name, whose first line
// is the device's name.
FoundDevices scanPortDirectory();
