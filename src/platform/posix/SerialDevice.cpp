#include "platform/SerialDevice.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>

namespace platform {

struct SerialDevice::State {
  int fd = -1;
  termios saved{};  // restored at close
  bool lowLatencySet = false;
  uint32_t perByteMs = 0;
  uint32_t constantMs = 0;
};

namespace {

struct SpeedCode {
  uint32_t baud;
  speed_t code;
};

constexpr SpeedCode kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},
    {150, B150},       {200, B200},       {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> speedCode(uint32_t baud) {
  const auto* found = std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                                   [baud](const SpeedCode& s) { return s.baud == baud; });
  if (found == std::end(kSpeeds)) return std::nullopt;
  return found->code;
}

std::optional<tcflag_t> sizeFlag(uint8_t byteSize) {
  switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return std::nullopt;
  }
}

tcflag_t parityFlags(SerialParity parity) {
  switch (parity) {
    case SerialParity::Odd: return PARENB | PARODD;
    case SerialParity::Even: return PARENB;
    case SerialParity::Mark: return PARENB | PARODD | CMSPAR;
    case SerialParity::Space: return PARENB | CMSPAR;
    case SerialParity::None: break;
  }
  return 0;
}

// The bits this layer sets; compared after the tty has taken them.
constexpr tcflag_t kCflagMask = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | CLOCAL | CREAD;
constexpr tcflag_t kIflagMask = IXON | IXOFF | INPCK;

bool sameSettings(const termios& wanted, const termios& got) {
  return (wanted.c_cflag & kCflagMask) == (got.c_cflag & kCflagMask) &&
         (wanted.c_iflag & kIflagMask) == (got.c_iflag & kIflagMask) &&
         cfgetispeed(&wanted) == cfgetispeed(&got) && cfgetospeed(&wanted) == cfgetospeed(&got);
}

// The tty's current settings changed to what the configuration asks for.
termios rawSettings(termios settings, const SerialConfig& config, speed_t speed, tcflag_t size) {
  // Raw bytes both ways: no echo, no line editing, no CR/LF translation, no
  // signals, no flow control unless asked for.
  cfmakeraw(&settings);
  settings.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  settings.c_cflag |= CLOCAL | CREAD | size | parityFlags(config.parity);
  // One and a half stop bits is what a UART sends for CSTOPB with 5-bit bytes;
  // with longer bytes it becomes two.
  if (config.stopBits != SerialStopBits::One) settings.c_cflag |= CSTOPB;
  if (config.rtsCtsFlow) settings.c_cflag |= CRTSCTS;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  if (config.xonXoffOut) settings.c_iflag |= IXON;
  if (config.xonXoffIn) settings.c_iflag |= IXOFF;
  if (config.parityCheck) settings.c_iflag |= INPCK;
  settings.c_cc[VSTART] = static_cast<cc_t>(config.xonChar);
  settings.c_cc[VSTOP] = static_cast<cc_t>(config.xoffChar);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  return settings;
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<int64_t>(left.count(), 0, 1 << 30));
}

std::error_code systemError() { return {errno, std::generic_category()}; }

// Nothing when the driver has room for more before the deadline; otherwise
// why not: timed_out, the system's error, or EIO for a line hung up.
std::error_code waitUntilWritable(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd waitFor{fd, POLLOUT, 0};
    const int left = remainingMs(deadline);
    const int ready = left == 0 ? 0 : poll(&waitFor, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return systemError();
    if (ready == 0) return std::make_error_code(std::errc::timed_out);
    if (waitFor.revents & (POLLERR | POLLHUP)) return {EIO, std::generic_category()};
    return {};
  }
}

// The count of one of the driver's queues, or the system's error.
std::error_code queueCount(int fd, unsigned long request, uint32_t& count) {
  int value = 0;
  if (ioctl(fd, request, &value) != 0) return systemError();
  if (value < 0) return std::make_error_code(std::errc::protocol_error);
  count = static_cast<uint32_t>(value);
  return {};
}

// The step with the system's error, by default the one the last call left.
SerialOpenError failure(SerialOpenStep step, int error = errno) {
  return {step, std::error_code(error, std::generic_category())};
}

// Checks that the open file is a terminal and takes it for this process
// alone, keeping its settings for close; the failed step otherwise, with
// nothing taken. TIOCEXCL keeps other programs out (root excepted); the lock
// also keeps out other copies of ours running as root.
std::optional<SerialOpenError> takeTerminal(int fd, termios& saved) {
  if (!isatty(fd)) return failure(SerialOpenStep::Open);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return failure(SerialOpenStep::ExclusiveLock);
  if (tcgetattr(fd, &saved) != 0) return failure(SerialOpenStep::Settings);
  if (ioctl(fd, TIOCEXCL) != 0) return failure(SerialOpenStep::ExclusiveLock);
  return std::nullopt;
}

void setModemLines(int fd, bool dtr, bool rts) {
  // A pseudo-terminal or a bridge without modem lines refuses these; the
  // port works without them.
  const int dtrBit = TIOCM_DTR;
  const int rtsBit = TIOCM_RTS;
  ioctl(fd, dtr ? TIOCMBIS : TIOCMBIC, &dtrBit);
  ioctl(fd, rts ? TIOCMBIS : TIOCMBIC, &rtsBit);
}

// Without it a USB serial bridge holds each short reply for up to 16 ms,
// and the protocol waits for one reply per frame. Best effort.
bool askLowLatency(int fd) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY)) return false;
  serial.flags |= ASYNC_LOW_LATENCY;
  return ioctl(fd, TIOCSSERIAL, &serial) == 0;
}

void restoreLowLatency(int fd) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
  serial.flags &= ~ASYNC_LOW_LATENCY;
  ioctl(fd, TIOCSSERIAL, &serial);
}

}  // namespace

SerialDevice::SerialDevice() : state_(std::make_unique<State>()) {}

SerialDevice::~SerialDevice() { close(); }

bool SerialDevice::open(const std::string& path) {
  if (isOpen()) return fail(failure(SerialOpenStep::Open, EBUSY));
  if (path.empty()) return fail(failure(SerialOpenStep::Open, ENOENT));
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(failure(SerialOpenStep::Open));
  if (const std::optional<SerialOpenError> refused = takeTerminal(fd, state_->saved)) {
    ::close(fd);
    return fail(*refused);
  }
  state_->fd = fd;
  inputWait_.watch(fd);
  state_->lowLatencySet = askLowLatency(fd);
  lastOpenError_ = {};
  lastIoError_ = {};
  return true;
}

void SerialDevice::close() {
  if (!isOpen()) return;
  inputWait_.unwatch();
  if (state_->lowLatencySet) restoreLowLatency(state_->fd);
  state_->lowLatencySet = false;
  tcsetattr(state_->fd, TCSANOW, &state_->saved);
  ioctl(state_->fd, TIOCNXCL);
  ::close(state_->fd);  // also drops the lock
  state_->fd = -1;
}

bool SerialDevice::isOpen() const { return state_->fd >= 0; }

bool SerialDevice::configure(const SerialConfig& config) {
  const auto speed = speedCode(config.baudRate);
  const auto size = sizeFlag(config.byteSize);
  termios current{};
  if (!isOpen()) return fail(failure(SerialOpenStep::Settings, EBADF));
  if (!speed || !size) return fail(failure(SerialOpenStep::Settings, EINVAL));
  if (tcgetattr(state_->fd, &current) != 0) return fail(failure(SerialOpenStep::Settings));
  const termios wanted = rawSettings(current, config, *speed, *size);
  // tcsetattr succeeds when any one change took, so read the result back.
  termios got{};
  if (tcsetattr(state_->fd, TCSANOW, &wanted) != 0 || tcgetattr(state_->fd, &got) != 0)
    return fail(failure(SerialOpenStep::Settings));
  if (!sameSettings(wanted, got)) return fail(failure(SerialOpenStep::Settings, EINVAL));
  inputWait_.setByteTime(lineByteTime(config));
  setModemLines(state_->fd, config.dtr, config.rts);
  return true;
}

bool SerialDevice::setWriteTimeouts(uint32_t perByteMs, uint32_t constantMs) {
  if (!isOpen()) return false;
  state_->perByteMs = perByteMs;
  state_->constantMs = constantMs;
  return true;
}

bool SerialDevice::purge() {
  if (!isOpen()) return fail(failure(SerialOpenStep::Settings, EBADF));
  if (tcflush(state_->fd, TCIOFLUSH) != 0) return fail(failure(SerialOpenStep::Settings));
  return true;
}

bool SerialDevice::discardInput() {
  if (!isOpen()) return false;
  return tcflush(state_->fd, TCIFLUSH) == 0;
}

std::optional<uint32_t> SerialDevice::read(void* buffer, uint32_t maximum) {
  if (!isOpen()) return std::nullopt;
  if (maximum == 0) return 0;
  const ssize_t got = ::read(state_->fd, buffer, maximum);
  if (got >= 0) return static_cast<uint32_t>(got);
  if (errno == EAGAIN || errno == EINTR) return 0;
  return failIo(systemError());
}

uint32_t SerialDevice::write(const void* bytes, uint32_t n) {
  if (!isOpen()) return 0;
  const auto budget = std::chrono::milliseconds(uint64_t{state_->perByteMs} * n + state_->constantMs);
  const auto deadline = std::chrono::steady_clock::now() + budget;
  const auto* next = static_cast<const uint8_t*>(bytes);
  uint32_t done = 0;
  while (done < n) {
    const ssize_t wrote = ::write(state_->fd, next + done, n - done);
    if (wrote > 0) {
      done += static_cast<uint32_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno != EAGAIN) {  // the line is gone
      failIo(systemError());
      break;
    }
    if (const std::error_code error = waitUntilWritable(state_->fd, deadline)) {
      failIo(error);
      break;
    }
  }
  return done;
}

std::optional<uint32_t> SerialDevice::inQueue() const {
  if (!isOpen()) return std::nullopt;
  uint32_t count = 0;
  if (const std::error_code error = queueCount(state_->fd, FIONREAD, count)) return failIo(error);
  return count;
}

std::optional<uint32_t> SerialDevice::outQueue() const {
  if (!isOpen()) return std::nullopt;
  uint32_t count = 0;
  if (const std::error_code error = queueCount(state_->fd, TIOCOUTQ, count)) return failIo(error);
  return count;
}

bool deviceWentAway(const std::error_code& error) {
  if (error.category() != std::generic_category()) return false;
  const int code = error.value();
  return code == EIO || code == ENXIO || code == ENODEV;
}

}  // namespace platform
