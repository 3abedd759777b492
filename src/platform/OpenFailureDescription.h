#pragma once

#include <string>

#include "platform/SerialDevice.h"

namespace platform {

// Where the system lists its running processes, one folder per process id
// holding "comm" (its command name) and "fd/" (links to what it has open).
inline constexpr char kProcessTable[] = "/proc";

// One line, without a line end, that tells a user why a device could not be
// opened and what to do about it: permission denied (with the device's group
// and the two ways to get access), held by another program (named with its
// process id when the process table shows it), locked by another copy, not a
// serial port, or gone. Empty when the error says nothing failed. The
// process table is only read, to name the programs holding the device.
std::string describeOpenFailure(const std::string& device, const SerialOpenError& error,
                                const std::string& processTable = kProcessTable);

}  // namespace platform
