/*
 * Sets up a pty whose slave a serial port can open as COM<n>. It makes a temporary folder, links
 * COM<n> in it to the slave's name, and names the folder in ZR5310_PORT_DIR. The destructor
 * removes the link, the .name file and the folder, and unsets the variable. The test talks through
 * the master and reads the slave's settings on its own descriptor.
 */
#include "support/PtyPort.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

PtyPort::PtyPort(int port) : port_(port) {
  char name[128] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  // The slave starts cooked (echo, line editing, CR/LF translation), as a
  // fresh tty does: the port object has to make it raw itself.
  char tmpl[] = "/tmp/zr5310-ports-XXXXXX";
  // mkdtemp fills in the XXXXXX of tmpl in place, so dir_ gets the real name.
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  dir_ = tmpl;
  link_ = dir_ + "/COM" + std::to_string(port);
  if (symlink(name, link_.c_str()) != 0) throw std::runtime_error("symlink");
  // The variable is process-wide; the destructor removes it whatever it holds by then.
  setenv("ZR5310_PORT_DIR", dir_.c_str(), 1);
}

PtyPort::~PtyPort() {
  unsetenv("ZR5310_PORT_DIR");
  // The .name file exists only after publishName; otherwise this unlink just fails, and the result
  // is not checked.
  unlink((link_ + ".name").c_str());
  unlink(link_.c_str());
  rmdir(dir_.c_str());
  // hangUp may already have closed the master and set it to -1.
  if (master_ >= 0) close(master_);
  close(slave_);
}

void PtyPort::publishName(const std::string& name) {
  std::ofstream(link_ + ".name") << name << "\n";
}

termios PtyPort::slaveSettings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

void PtyPort::writeMaster(const std::vector<uint8_t>& bytes) const {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    // Loops over partial writes and throws on a failed write or one that writes nothing.
    if (n <= 0) throw std::runtime_error("write to master");
    done += static_cast<size_t>(n);
  }
}

std::vector<uint8_t> PtyPort::readMaster(size_t count, int timeoutMs) const {
  std::vector<uint8_t> got;
  uint8_t chunk[4096];
  while (got.size() < count) {
    pollfd p{master_, POLLIN, 0};
    // Each poll may wait the full timeout, so bytes arriving slowly can stretch the total wait
    // well past timeoutMs.
    if (poll(&p, 1, timeoutMs) <= 0) break;
    const ssize_t n = read(master_, chunk, std::min(sizeof chunk, count - got.size()));
    if (n <= 0) break;
    got.insert(got.end(), chunk, chunk + n);
  }
  return got;
}

void PtyPort::hangUp() {
  // Once the master is closed, whoever has the slave open sees the other end gone.
  close(master_);
  master_ = -1;
}
