/*
 * Publishes the radio in the port directory, then withdraws it. publish writes the name file and
 * then the link. Each one is written under a temporary name and moved into place by rename.
 * withdraw, which the destructor also calls, undoes only a publish that succeeded.
 */
#include "sim/PortEntry.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/PortPath.h"

namespace sim {

PortEntry::PortEntry(int port, std::string name)
    : link_(platform::portDevicePath(port)), name_(std::move(name)) {}

PortEntry::~PortEntry() { withdraw(); }

bool PortEntry::publish(const std::string& device, std::string& error) {
  const std::string nameFile = link_ + ".name";
  // The process id keeps the temporary names of two simulators publishing at once from colliding.
  const std::string suffix = ".new" + std::to_string(::getpid());
  {
    std::ofstream out(nameFile + suffix, std::ios::trunc);
    out << name_ << '\n';
    out.close();
    if (!out || std::rename((nameFile + suffix).c_str(), nameFile.c_str()) != 0) {
      error = "cannot write " + nameFile + ": " + std::strerror(errno);
      std::remove((nameFile + suffix).c_str());
      return false;
    }
  }
  // A leftover temporary from an earlier run is removed first, because symlink fails when its path
  // exists.
  std::remove((link_ + suffix).c_str());
  if (::symlink(device.c_str(), (link_ + suffix).c_str()) != 0 ||
      std::rename((link_ + suffix).c_str(), link_.c_str()) != 0) {
    error = "cannot link " + link_ + ": " + std::strerror(errno);
    std::remove((link_ + suffix).c_str());
    // A failed link also removes the name file, so the directory never holds a name without its
    // link.
    std::remove(nameFile.c_str());
    return false;
  }
  published_ = true;
  return true;
}

void PortEntry::withdraw() {
  // published_ is set only after both renames succeed, so after a failed publish nothing is
  // removed here.
  if (!published_) return;
  ::unlink(link_.c_str());
  ::unlink((link_ + ".name").c_str());
  published_ = false;
}

}  // namespace sim
