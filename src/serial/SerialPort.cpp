#include "serial/SerialPort.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "platform/PortPath.h"
#include "serial/ByteQueue.h"
#include "serial/PeriodicTask.h"

namespace {

// A write may take this long in all, plus its per-byte share.
constexpr uint32_t kWriteTimeoutConstantMs = 3000;
constexpr uint32_t kMsBaudProduct = 100000;  // per-byte write allowance: this / baud ms
// The pump polls the driver this often while bytes wait.
constexpr int32_t kPumpPollMs = 10;
constexpr int32_t kPumpStop = -1;
constexpr int32_t kPumpNow = 0;
constexpr int kSettingsFields = 4;

// Letting the line come to rest before close.
using SettleClock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::microseconds;
// Beyond the line time of what the driver still holds (a USB serial bridge
// has a buffer of its own), and never longer than the limit.
constexpr milliseconds kSendMargin{20};
constexpr milliseconds kSendWaitLimit{200};
// A USB serial bridge passes what it receives on after up to 16 ms; a line
// quiet a little longer than that has nothing more on its way.
constexpr milliseconds kBridgeLatency{16};
constexpr milliseconds kQuietWanted = kBridgeLatency + milliseconds{4};
// A peer that does not stop talking is given up on after this.
constexpr milliseconds kQuietWaitLimit{100};
constexpr milliseconds kSettlePoll{1};
constexpr uint32_t kScrapBytes = 256;

// Field `index` (from 0) of a text split at `delimiter`, or nothing when the
// text is absent or has fewer fields. Texts are ASCII or UTF-8, where an
// ASCII delimiter byte is never part of a multi-byte character.
std::optional<std::string> fieldAt(const char* text, char delimiter, int index) {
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
bool readSettings(const char* text, SerialPort::LineSettings& into) {
  std::optional<std::string> fields[kSettingsFields];
  for (int i = 0; i < kSettingsFields; ++i) {
    fields[i] = fieldAt(text, ',', i);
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

platform::SerialConfig deviceConfig(const SerialPort::LineSettings& s) {
  platform::SerialConfig config;
  config.baudRate = s.baudRate;
  config.byteSize = s.byteSize;
  config.parity = parityOf(s.parity);
  config.stopBits = stopBitsCode(s.stopBits);
  config.parityCheck = s.parityCheck != 0;
  config.rtsCtsFlow = s.outxCtsFlow != 0 || s.rtsControl == SerialPort::kLineHandshake;
  config.xonXoffOut = s.outX != 0;
  config.xonXoffIn = s.inX != 0;
  config.xonChar = s.xonChar;
  config.xoffChar = s.xoffChar;
  // Handshake and toggle modes have no equivalent here; they hold the line on.
  config.dtr = s.dtrControl != SerialPort::kLineDisable;
  config.rts = s.rtsControl != SerialPort::kLineDisable;
  return config;
}

microseconds lineTime(uint32_t bytes, const SerialPort::LineSettings& s) {
  return std::chrono::duration_cast<microseconds>(platform::lineByteTime(deviceConfig(s)) * bytes);
}

platform::SerialOpenError openFailure(platform::SerialOpenStep step, std::errc cause) {
  return {step, std::make_error_code(cause)};
}

}  // namespace

SerialPort::SerialPort()
    : device_(std::make_unique<platform::SerialDevice>()),
      sendQueue_(std::make_unique<ByteQueue>()),
      task_(std::make_unique<PeriodicTask>()) {
  task_->setTask(&SerialPort::writePump, this);
  task_->setPeriod(kPumpStop);
}

// Close stops the task, so it can be destroyed at once.
SerialPort::~SerialPort() { close(); }

bool SerialPort::open(int32_t port, const char* settings) {
  if (isOpen())
    return failOpen(openFailure(platform::SerialOpenStep::Open, std::errc::device_or_resource_busy));
  writeError_ = false;
  if (!readSettings(settings, settings_))
    return failOpen(openFailure(platform::SerialOpenStep::Settings, std::errc::invalid_argument));
  if (!device_->open(platform::portDevicePath(port))) return failOpen(device_->lastOpenError());
  // Anything that fails once the device is open closes it again, so that a
  // failed open never holds the port.
  if (!device_->purge() || !applySettings()) {
    const platform::SerialOpenError cause = device_->lastOpenError();
    close();
    return failOpen(cause);
  }
  openError_ = {};
  return true;
}

const platform::SerialOpenError& SerialPort::openError() const { return openError_; }

bool SerialPort::failOpen(platform::SerialOpenError error) {
  openError_ = std::move(error);
  return false;
}

void SerialPort::close() {
  task_->setPeriod(kPumpStop);
  if (isOpen() && !wentAway()) settleLine();
  device_->close();
  sendQueue_->setLength(0);
  writeError_ = false;
}

// Closing puts the device's own settings back, on Linux usually a cooked
// line that echoes: a byte still in the driver would leave at the wrong
// speed, and the radio's echo of it would come back to a terminal that sends
// it to the radio again, and so on for as long as the line stays open.
void SerialPort::settleLine() {
  if (waitUntilSent() && waitUntilQuiet()) device_->discardInput();
}

bool SerialPort::waitUntilSent() {
  std::optional<uint32_t> queued = device_->outQueue();
  if (!queued) return false;
  const auto deadline = SettleClock::now() + std::min<microseconds>(lineTime(*queued, settings_) + kSendMargin,
                                                                    kSendWaitLimit);
  while (*queued > 0 && SettleClock::now() < deadline) {
    std::this_thread::sleep_for(kSettlePoll);
    queued = device_->outQueue();
    if (!queued) return false;
  }
  return true;
}

bool SerialPort::waitUntilQuiet() {
  const auto start = SettleClock::now();
  auto lastArrival = start;
  uint8_t scrap[kScrapBytes];
  for (auto now = start; now - lastArrival < kQuietWanted && now - start < kQuietWaitLimit;
       now = SettleClock::now()) {
    std::this_thread::sleep_for(kSettlePoll);
    const std::optional<uint32_t> waiting = device_->inQueue();
    if (!waiting) return false;
    if (*waiting == 0) continue;
    if (!device_->read(scrap, std::min(*waiting, kScrapBytes))) return false;
    lastArrival = SettleClock::now();
  }
  return true;
}

bool SerialPort::isOpen() const { return device_->isOpen(); }

bool SerialPort::hasWriteError() const { return writeError_; }

const std::error_code& SerialPort::ioError() const { return device_->lastIoError(); }

bool SerialPort::wentAway() const { return isOpen() && platform::deviceWentAway(ioError()); }

bool SerialPort::applySettings() {
  // A baud rate of 0 would leave the write time-out undefined.
  if (!isOpen() || settings_.baudRate < 1) return false;
  return device_->setWriteTimeouts(kMsBaudProduct / settings_.baudRate, kWriteTimeoutConstantMs) &&
         device_->configure(deviceConfig(settings_));
}

bool SerialPort::setDtrControl(uint8_t mode) {
  settings_.dtrControl = mode & 3;
  return applySettings();
}

bool SerialPort::setRtsControl(uint8_t mode) {
  settings_.rtsControl = mode & 3;
  return applySettings();
}

bool SerialPort::setBaudRate(uint32_t baudRate) {
  settings_.baudRate = baudRate;
  return applySettings();
}

void SerialPort::send(const void* bytes, int length) {
  if (!isOpen()) return;
  task_->setPeriod(kPumpStop);
  sendQueue_->append(bytes, length);
  task_->setPeriod(kPumpNow);
  writePump(this, nullptr);
}

uint32_t SerialPort::read(void* buffer, uint32_t maximum) {
  if (!isOpen()) return 0;
  const uint32_t got = device_->read(buffer, std::min(maximum, inCount())).value_or(0);
  if (observer_ != nullptr && got > 0) observer_->bytesReceived({static_cast<const uint8_t*>(buffer), got});
  return got;
}

uint32_t SerialPort::inCount() { return device_->inQueue().value_or(0); }

uint32_t SerialPort::outCount() { return device_->outQueue().value_or(0); }

uint32_t SerialPort::pendingCount() {
  return outCount() + static_cast<uint32_t>(sendQueue_->length());
}

const SerialPort::LineSettings& SerialPort::settings() const { return settings_; }

bool SerialPort::sendPending() const { return sendQueue_->length() > 0; }

void SerialPort::writePump(void* context, PeriodicTask* /*task*/) { static_cast<SerialPort*>(context)->pump(); }

void SerialPort::pump() {
  int32_t next = kPumpStop;
  if (isOpen()) {
    const int32_t queued = sendQueue_->length();
    const int32_t chunk = std::min(queued, static_cast<int32_t>(kOutQueueSize));
    if (outCount() != 0) {
      next = kPumpPollMs;  // the driver is still sending
    } else if (chunk > 0) {
      const auto written = static_cast<int32_t>(device_->write(sendQueue_->data(), static_cast<uint32_t>(chunk)));
      if (observer_ != nullptr && written > 0)
        observer_->bytesSent({sendQueue_->data(), static_cast<size_t>(written)});
      // Drop what reached the line, also after a short write, so that a
      // retry never sends a byte twice.
      sendQueue_->assign(sendQueue_->data() + written, queued - written);
      if (written < chunk) {
        writeError_ = true;
        inputWait().wake();  // the step must see it before the echo's time-out
      } else if (queued > chunk)
        next = kPumpPollMs;
    }
  }
  task_->setPeriod(next);
}
