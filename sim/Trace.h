#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sim {

// The readable trace behind --log: one line per event, with the seconds since
// the start. Without a file every call does nothing.
class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  bool open(const std::string& path);

  void note(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The bytes as text, with anything unprintable as '?'.
  static std::string printable(const std::vector<uint8_t>& bytes);

 private:
  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace sim
