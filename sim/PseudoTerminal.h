#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

// The radio's end of a pseudo-terminal. It watches the updater's end for opens
// and closes, so that it notices every time the updater lets go of the port,
// and it never opens that end itself: the kernel then treats the updater's
// last close as the end of a session (exclusive use lifted, input dropped),
// as with a real port.
class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool open(std::string& error);
  void close();
  bool isOpen() const { return master_ >= 0; }

  int masterFd() const { return master_; }
  int watchFd() const { return watch_; }
  // The device the updater opens (/dev/pts/N).
  const std::string& devicePath() const { return device_; }

  // Takes the open and close events of the updater's end; true when the
  // updater's last descriptor has been closed since the previous call.
  bool takeLineClosed();
  bool updaterHasPort() const { return opens_ > 0; }

  // The updater's terminal is raw (no echo, no line editing, no
  // translation, 8 data bits) at 38400 baud, the speed the boot loader talks
  // at in every step. A pseudo-terminal has one set of settings, the
  // updater's end's, which this end reads too.
  bool rawAtLinkSpeed() const;

  // Nonblocking; -1 with errno as from read/write.
  long read(uint8_t* buffer, size_t size);
  long write(const uint8_t* bytes, size_t count);
 private:
  int master_ = -1;
  int watch_ = -1;   // inotify
  int opens_ = 0;
  std::string device_;
};

}  // namespace sim
