#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

// The radio's end of a pseudo-terminal. It keeps one descriptor of the
// updater's end open itself, so that bytes it sends survive until read and it
// can see how many are still unread, and it watches that end for opens and
// closes so that it notices every time the updater lets go of the port.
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

  // Nonblocking; -1 with errno as from read/write.
  long read(uint8_t* buffer, size_t size);
  long write(const uint8_t* bytes, size_t count);
  // Bytes sent to the updater that it has not read yet.
  int unread() const;
  // Drops whatever the updater left unread, as a port freshly opened holds nothing.
  void discardUnread();

 private:
  int master_ = -1;
  int keeper_ = -1;  // our descriptor of the updater's end
  int watch_ = -1;   // inotify
  int opens_ = 0;
  std::string device_;
};

}  // namespace sim
