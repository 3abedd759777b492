#pragma once

#include <string>

namespace sim {

// The radio's entry in the port directory: COM<n>, a link to its device, and
// COM<n>.name holding its USB name. The name goes first and the link last,
// each by an atomic rename, so a search never sees half a radio.
class PortEntry {
 public:
  PortEntry(int port, std::string name);
  ~PortEntry();
  PortEntry(const PortEntry&) = delete;
  PortEntry& operator=(const PortEntry&) = delete;

  bool publish(const std::string& device, std::string& error);
  // Link first, then the name. Safe to call when nothing is published.
  void withdraw();

  const std::string& linkPath() const { return link_; }

 private:
  std::string link_;
  std::string name_;
  bool published_ = false;
};

}  // namespace sim
