#include "serial/cmcComm.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "platform/PortPath.h"
#include "platform/SerialDevice.h"
#include "serial/cmcBuff.h"
#include "serial/cmcTask.h"

namespace {

// A write may take this long in all, plus its per-byte share.
constexpr uint32_t kWriteTimeoutConstantMs = 3000;
constexpr uint32_t kMsBaudProduct = 100000;  // per-byte write allowance: this / baud ms
// The pump polls the driver this often while bytes wait.
constexpr int32_t kPumpPollMs = 10;
constexpr int32_t kPumpStop = -1;
constexpr int32_t kPumpNow = 0;
constexpr int kSettingsFields = 4;

// Leading white space, an optional sign, then digits up to the first
// non-digit; no digits read as 0. Saturates instead of overflowing.
int32_t decimalValue(const std::string& field) {
  size_t i = 0;
  while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  int64_t value = 0;
  for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i)
    value = std::min<int64_t>(value * 10 + (field[i] - '0'), int64_t{1} << 32);
  value = negative ? -value : value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

uint8_t byteSizeOf(const std::string& field) {
  return static_cast<uint8_t>(std::clamp(decimalValue(field), 4, 8));
}

uint8_t parityCheckOf(const std::string& field) {
  const char letter = field.empty() ? '\0' : field[0];
  return std::strchr("OoMm", letter) != nullptr && letter != '\0' ? 1 : 0;
}

uint8_t stopBitsOf(const std::string& field) {
  if (field == "1.5") return 1;
  if (field == "2") return 2;
  return 0;
}

// The four fields of a settings text into the line settings; false (and
// nothing changed) when a field is missing or the baud rate is below 1.
bool readSettings(const char* text, cmcComm::LineSettings& into) {
  std::optional<std::string> fields[kSettingsFields];
  for (int i = 0; i < kSettingsFields; ++i) {
    fields[i] = cmcComm::FieldAt(text, ',', i);
    if (!fields[i]) return false;
  }
  const int32_t baud = decimalValue(*fields[0]);
  if (baud < 1) return false;
  into.baudRate = static_cast<uint32_t>(baud);
  into.parityCheck = parityCheckOf(*fields[1]);
  into.byteSize = byteSizeOf(*fields[2]);
  into.stopBits = stopBitsOf(*fields[3]);
  return true;
}

platform::SerialParity parityOf(uint8_t scheme) {
  static constexpr platform::SerialParity kSchemes[] = {
      platform::SerialParity::None, platform::SerialParity::Odd, platform::SerialParity::Even,
      platform::SerialParity::Mark, platform::SerialParity::Space};
  return scheme < std::size(kSchemes) ? kSchemes[scheme] : platform::SerialParity::None;
}

platform::SerialStopBits stopBitsCode(uint8_t code) {
  if (code == 1) return platform::SerialStopBits::OneAndHalf;
  if (code == 2) return platform::SerialStopBits::Two;
  return platform::SerialStopBits::One;
}

platform::SerialConfig deviceConfig(const cmcComm::LineSettings& s) {
  platform::SerialConfig config;
  config.baudRate = s.baudRate;
  config.byteSize = s.byteSize;
  config.parity = parityOf(s.parity);
  config.stopBits = stopBitsCode(s.stopBits);
  config.parityCheck = s.parityCheck != 0;
  config.rtsCtsFlow = s.outxCtsFlow != 0 || s.rtsControl == cmcComm::kLineHandshake;
  config.xonXoffOut = s.outX != 0;
  config.xonXoffIn = s.inX != 0;
  config.xonChar = s.xonChar;
  config.xoffChar = s.xoffChar;
  // Handshake and toggle modes have no equivalent here; they hold the line on.
  config.dtr = s.dtrControl != cmcComm::kLineDisable;
  config.rts = s.rtsControl != cmcComm::kLineDisable;
  return config;
}

}  // namespace

cmcComm::cmcComm()
    : device_(std::make_unique<platform::SerialDevice>()),
      sendQueue_(std::make_unique<cmcBuff>()),
      task_(std::make_unique<cmcTask>()) {
  task_->SetTask(&cmcComm::WritePump, this);
  task_->SetPeriod(kPumpStop);
}

// Close stops the task, so it can be destroyed at once.
cmcComm::~cmcComm() { Close(); }

bool cmcComm::Open(int32_t port, const char* settings) {
  if (IsOpen()) return false;
  port_ = port;
  writeError_ = false;
  if (!readSettings(settings, settings_)) return false;
  if (!device_->open(platform::portDevicePath(port))) return false;
  // Anything that fails once the device is open closes it again, so that a
  // failed Open never holds the port.
  if (!device_->purge() || !ApplySettings()) {
    Close();
    return false;
  }
  return true;
}

void cmcComm::Close() {
  task_->SetPeriod(kPumpStop);
  device_->close();
  sendQueue_->SetLength(0);
  writeError_ = false;
}

bool cmcComm::IsOpen() const { return device_->isOpen(); }

bool cmcComm::HasWriteError() const { return writeError_; }

bool cmcComm::ApplySettings() {
  // A baud rate of 0 would leave the write time-out undefined.
  if (!IsOpen() || settings_.baudRate < 1) return false;
  return device_->setWriteTimeouts(kMsBaudProduct / settings_.baudRate, kWriteTimeoutConstantMs) &&
         device_->configure(deviceConfig(settings_));
}

bool cmcComm::SetDtrControl(uint8_t mode) {
  settings_.dtrControl = mode & 3;
  return ApplySettings();
}

bool cmcComm::SetRtsControl(uint8_t mode) {
  settings_.rtsControl = mode & 3;
  return ApplySettings();
}

bool cmcComm::SetBaudRate(uint32_t baudRate) {
  settings_.baudRate = baudRate;
  return ApplySettings();
}

void cmcComm::Send(const void* bytes, int length) {
  if (!IsOpen()) return;
  task_->SetPeriod(kPumpStop);
  sendQueue_->Append(bytes, length);
  task_->SetPeriod(kPumpNow);
  WritePump(this, nullptr);
}

uint32_t cmcComm::Read(void* buffer, uint32_t maximum) {
  if (!IsOpen()) return 0;
  return device_->read(buffer, std::min(maximum, InCount())).value_or(0);
}

uint32_t cmcComm::InCount() { return device_->inQueue().value_or(0); }

uint32_t cmcComm::OutCount() { return device_->outQueue().value_or(0); }

uint32_t cmcComm::PendingCount() {
  return OutCount() + static_cast<uint32_t>(sendQueue_->Length());
}

uint32_t cmcComm::FreeCount() {
  if (!IsOpen()) return 0;
  // Not clamped: more than 1024 bytes pending wraps around.
  return kOutQueueSize - PendingCount();
}

int32_t cmcComm::PortNumber() const { return port_; }

const cmcComm::LineSettings& cmcComm::Settings() const { return settings_; }

std::optional<std::string> cmcComm::FieldAt(const char* text, char delimiter, int index) {
  if (text == nullptr || index < 0) return std::nullopt;
  int field = 0;
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p != '\0' && *p != delimiter) continue;
    if (field == index) return std::string(start, p);
    if (*p == '\0') return std::nullopt;
    ++field;
    start = p + 1;
  }
}

void cmcComm::WritePump(void* context, cmcTask* /*task*/) { static_cast<cmcComm*>(context)->Pump(); }

void cmcComm::Pump() {
  int32_t next = kPumpStop;
  if (IsOpen()) {
    const int32_t queued = sendQueue_->Length();
    const int32_t chunk = std::min(queued, static_cast<int32_t>(kOutQueueSize));
    if (OutCount() != 0) {
      next = kPumpPollMs;  // the driver is still sending
    } else if (chunk > 0) {
      const auto written = static_cast<int32_t>(device_->write(sendQueue_->Data(), static_cast<uint32_t>(chunk)));
      // Drop what reached the line, also after a short write, so that a
      // retry never sends a byte twice.
      sendQueue_->Assign(sendQueue_->Data() + written, queued - written);
      if (written < chunk)
        writeError_ = true;
      else if (queued > chunk)
        next = kPumpPollMs;
    }
  }
  task_->SetPeriod(next);
}
