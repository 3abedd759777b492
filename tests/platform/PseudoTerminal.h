#pragma once

#include <pty.h>
#include <unistd.h>

#include <string>

// A pseudo-terminal pair; the device under test opens the slave by its path.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
  }
  ~PseudoTerminal() {
    if (path_.empty()) return;
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Empty when no pair could be made; tests assert on it.
  const std::string& path() const { return path_; }
  // The far end: what is written here arrives at the device.
  int master() const { return master_; }
  // Closes the far end: the peer has gone.
  void hangUp() {
    close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};
