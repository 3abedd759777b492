/*
 * Drives the updater's end of the radio's pseudo-terminal through one raw, non-blocking descriptor
 * set to 38400 baud. Writes and reads run in loops that wait in poll until a deadline. receive
 * gathers up to a count or until its timeout, quietFor collects whatever arrives in a window, and
 * hungUp waits for end of file or a read error. open must come before the other calls, and close
 * leaves fd_ at -1.
 */
#include "sim/UpdaterLine.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace simtest {
namespace {

using Clock = std::chrono::steady_clock;

// The time left is clamped at 0, because a negative timeout would make poll wait without end.
int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

UpdaterLine::~UpdaterLine() { close(); }

bool UpdaterLine::open(const std::string& path) {
  // Reopening closes any earlier descriptor first, so one line can close and open the same path
  // again.
  close();
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return false;
  termios raw{};
  ::tcgetattr(fd_, &raw);
  ::cfmakeraw(&raw);
  ::cfsetspeed(&raw, B38400);  // the boot loader's speed, as the updater sets it
  ::tcsetattr(fd_, TCSANOW, &raw);
  return true;
}

void UpdaterLine::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool UpdaterLine::send(const Bytes& bytes) {
  size_t done = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (done < bytes.size()) {
    const long n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // EAGAIN, or a write of 0, means there is no room yet, so the loop waits for POLLOUT; any
    // other error fails, and five seconds bound the whole send.
    if (n < 0 && errno != EAGAIN) return false;
    pollfd p = {fd_, POLLOUT, 0};
    if (msLeft(deadline) == 0) return false;
    ::poll(&p, 1, msLeft(deadline));
  }
  return true;
}

Bytes UpdaterLine::receive(size_t count, int timeoutMs) {
  Bytes out;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < count) {
    uint8_t buffer[4096];
    const long n = ::read(fd_, buffer, std::min(sizeof buffer, count - out.size()));
    if (n > 0) {
      out.insert(out.end(), buffer, buffer + n);
      continue;
    }
    // End of file or any error other than EAGAIN ends the read early, and the bytes gathered so
    // far are returned.
    if (n == 0 || (n < 0 && errno != EAGAIN) || msLeft(deadline) == 0) break;
    pollfd p = {fd_, POLLIN, 0};
    ::poll(&p, 1, msLeft(deadline));
  }
  return out;
}

// SIZE_MAX is never reached, so this reads for the whole window; an empty result means the line
// stayed quiet.
Bytes UpdaterLine::quietFor(int ms) { return receive(SIZE_MAX, ms); }

bool UpdaterLine::hungUp(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    uint8_t byte = 0;
    const long n = ::read(fd_, &byte, 1);
    if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
    // Bytes that still arrive are read and dropped; only a deadline passing with nothing to read
    // gives false.
    if (n < 0 && msLeft(deadline) == 0) return false;
    pollfd p = {fd_, POLLIN, 0};
    ::poll(&p, 1, std::min(msLeft(deadline), 50));
  }
}

}  // namespace simtest
