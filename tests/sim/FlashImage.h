#pragma once

#include <cstdint>
#include <string>

#include "sim/UpdaterLine.h"

namespace simtest {

// What a test expects in one processor's flash: erased bytes read 0xFF.
class FlashImage {
 public:
  FlashImage(uint32_t first, uint32_t last) : first_(first), bytes_(last - first + 1, 0xFF) {}

  void put(uint32_t address, const Bytes& data);
  void put(uint32_t address, const std::string& text) { put(address, bytesOf(text)); }
  Bytes block(uint32_t address, uint32_t size) const;
  uint16_t sum16(uint32_t first, uint32_t last) const;
  const Bytes& bytes() const { return bytes_; }
  bool save(const std::string& path) const;

  // A block of `size` bytes that no other seed gives, with every escaped value in it.
  static Bytes pattern(uint32_t size, uint8_t seed);

 private:
  uint32_t first_;
  Bytes bytes_;
};

// The file's bytes, or an empty vector.
Bytes readFile(const std::string& path);
std::string readText(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace simtest
