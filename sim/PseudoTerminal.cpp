/*
 * Owns the radio's side of a pseudo-terminal together with an inotify watch on the updater's side.
 * open must succeed before any other call. It creates and unlocks the master, names the slave,
 * sets the line to 9600 baud, and then starts counting opens from zero. takeLineClosed consumes
 * watch events to track how many descriptors the updater holds. rawAtLinkSpeed reads the shared
 * termios settings, and read and write go straight to the master.
 */
#include "sim/PseudoTerminal.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

void closeFd(int& fd) {
  // Setting the descriptor to -1 makes a second close, and the destructor after close, do nothing.
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

PseudoTerminal::~PseudoTerminal() { close(); }

bool PseudoTerminal::open(std::string& error) {
  // Reopening first releases any earlier master and watch.
  close();
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    close();
    return false;
  }
  char name[128];
  // ptsname_r writes into the caller's buffer rather than into static storage.
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    error = "cannot name the pseudo-terminal";
    close();
    return false;
  }
  device_ = name;
  // As a USB serial port comes up: cooked, echoing, 9600 baud. The updater
  // has to make it raw itself, and whatever it puts back at close is what
  // the radio's late bytes meet.
  termios fresh{};
  // The current settings are kept, and only the speed changes. cfsetspeed sets the input and
  // output speed together.
  if (::tcgetattr(master_, &fresh) != 0 || ::cfsetspeed(&fresh, B9600) != 0 ||
      ::tcsetattr(master_, TCSANOW, &fresh) != 0) {
    error = "cannot set up " + device_ + ": " + std::strerror(errno);
    close();
    return false;
  }
  watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // IN_CLOSE covers both closes after writing and closes without writing.
  if (watch_ < 0 || ::inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0) {
    error = "cannot watch " + device_ + ": " + std::strerror(errno);
    close();
    return false;
  }
  // Only opens made after the watch started are counted.
  opens_ = 0;
  return true;
}

void PseudoTerminal::close() {
  closeFd(watch_);
  closeFd(master_);
  opens_ = 0;
}

bool PseudoTerminal::takeLineClosed() {
  bool closed = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const long n = ::read(watch_, buffer, sizeof buffer);
    // The watch is nonblocking, so read returns -1 once no events are left. The loop drains
    // everything that is queued.
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) ++opens_;
      // A close without a counted open is ignored. For example, two opens followed by two closes
      // report true only on the second close.
      if ((event->mask & IN_CLOSE) && opens_ > 0 && --opens_ == 0) closed = true;
      // Events vary in length: a fixed header followed by len bytes of name.
      at += static_cast<long>(sizeof(inotify_event) + event->len);
    }
  }
  return closed;
}

bool PseudoTerminal::rawAtLinkSpeed() const {
  constexpr speed_t speed = B38400;
  termios t{};
  if (::tcgetattr(master_, &t) != 0) return false;
  // Any one of these flags means the updater has not fully switched the line to raw mode.
  const bool lineDiscipline = t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  const bool translation = t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK | BRKINT);
  // Both directions must be set to 38400. A line set raw at 9600 still fails.
  return !lineDiscipline && !translation && !(t.c_oflag & OPOST) && (t.c_cflag & CSIZE) == CS8 &&
         ::cfgetospeed(&t) == speed && ::cfgetispeed(&t) == speed;
}

long PseudoTerminal::read(uint8_t* buffer, size_t size) { return ::read(master_, buffer, size); }

long PseudoTerminal::write(const uint8_t* bytes, size_t count) { return ::write(master_, bytes, count); }

}  // namespace sim
