#include "platform/SerialDevice.h"

#include <algorithm>

// What the serial device does the same on every system; the rest lives in
// the system's own folder.
namespace platform {

const SerialOpenError& SerialDevice::lastOpenError() const { return lastOpenError_; }

bool SerialDevice::fail(SerialOpenError error) {
  lastOpenError_ = std::move(error);
  return false;
}

InputWait::Duration lineByteTime(const SerialConfig& config) {
  // A start bit, the data bits, the parity bit, the stop bits; one and a
  // half counts as two.
  const uint32_t bits = 1 + config.byteSize + (config.parity == SerialParity::None ? 0 : 1) +
                        (config.stopBits == SerialStopBits::One ? 1 : 2);
  return std::chrono::duration_cast<InputWait::Duration>(std::chrono::seconds(bits)) / std::max<uint32_t>(config.baudRate, 1);
}

std::nullopt_t SerialDevice::failIo(std::error_code error) const {
  lastIoError_ = error;
  return std::nullopt;
}

}  // namespace platform
