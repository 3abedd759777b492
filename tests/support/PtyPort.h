#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

// A pseudo-terminal pair published as a port number in a temporary port
// directory (ZR5310_PORT_DIR), so that SerialPort opens the slave by number.
// The test keeps its own slave descriptor to read the line settings the port
// object has set, and talks to the port object through the master.
class PtyPort {
 public:
  explicit PtyPort(int port = 7);
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  int port() const { return port_; }
  const std::string& directory() const { return dir_; }
  termios slaveSettings() const;
  int masterFd() const { return master_; }
  // Publishes the USB name beside the port, so that a radio search finds it.
  void publishName(const std::string& name);

  void writeMaster(const std::vector<uint8_t>& bytes) const;

  // Reads until `count` bytes have come or `timeoutMs` has passed without any.
  std::vector<uint8_t> readMaster(size_t count, int timeoutMs) const;
  // Closes the master: the peer has gone.
  void hangUp();

 private:
  int port_;
  int master_ = -1;
  int slave_ = -1;
  std::string dir_;
  std::string link_;
};
