#include "platform/SerialDevice.h"

// What the serial device does the same on every system; the rest lives in
// the system's own folder.
namespace platform {

const SerialOpenError& SerialDevice::lastOpenError() const { return lastOpenError_; }

bool SerialDevice::fail(SerialOpenError error) {
  lastOpenError_ = std::move(error);
  return false;
}

std::nullopt_t SerialDevice::failIo(std::error_code error) const {
  lastIoError_ = error;
  return std::nullopt;
}

}  // namespace platform
