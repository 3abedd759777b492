/*
 * Writes one event line per note to the file opened by open, stamped with seconds since the Trace
 * was built, to the millisecond. Without an open file, every note does nothing.
 */
#include "sim/Trace.h"

#include <cstdarg>

namespace sim {

Trace::~Trace() {
  if (file_) std::fclose(file_);
}

bool Trace::open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void Trace::note(const char* format, ...) {
  if (!file_) return;
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start_;
  std::fprintf(file_, "%10.3f ", since.count());
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
  std::fputc('\n', file_);
  // Tests read the trace while the radio runs.
  std::fflush(file_);
}

std::string Trace::printable(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Only 0x20 to 0x7E pass through, so each byte gives exactly one character.
  for (uint8_t b : bytes) out += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
  return out;
}

}  // namespace sim
