#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace simtest {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text);

// The updater's end of the line, as plain as it gets: raw, nonblocking, and
// every read bounded by a deadline.
class UpdaterLine {
 public:
  UpdaterLine() = default;
  ~UpdaterLine();
  UpdaterLine(const UpdaterLine&) = delete;
  UpdaterLine& operator=(const UpdaterLine&) = delete;

  bool open(const std::string& path);
  void close();

  bool send(const Bytes& bytes);
  // Whatever arrives until `count` bytes are in or the time is up.
  Bytes receive(size_t count, int timeoutMs = 2000);
  // Everything that arrives within the time (to show that nothing does).
  Bytes quietFor(int ms);
  // True when the other end is gone (a read says so within the time).
  bool hungUp(int timeoutMs);

 private:
  int fd_ = -1;
};

}  // namespace simtest
