/*
 * A flash image kept as one vector covering addresses first..last, starting with every byte 0xFF.
 * Addresses become indexes by subtracting first_. put and block write and read ranges, and sum16
 * adds bytes. The free functions read files back for comparison.
 */
#include "sim/FlashImage.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace simtest {

void FlashImage::put(uint32_t address, const Bytes& data) {
  // When an address is below first_, the unsigned subtraction wraps around, and at() then throws
  // instead of writing.
  for (size_t i = 0; i < data.size(); ++i) bytes_.at(address - first_ + i) = data[i];
}

Bytes FlashImage::block(uint32_t address, uint32_t size) const {
  const auto start = bytes_.begin() + (address - first_);
  return Bytes(start, start + size);
}

uint16_t FlashImage::sum16(uint32_t first, uint32_t last) const {
  uint32_t sum = 0;
  // The range is inclusive. For example, two erased bytes sum to 0x1FE, and the cast keeps only
  // the low 16 bits.
  for (uint32_t a = first; a <= last; ++a) sum += bytes_.at(a - first_);
  return static_cast<uint16_t>(sum);
}

bool FlashImage::save(const std::string& path) const {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  return static_cast<bool>(out);
}

Bytes FlashImage::pattern(uint32_t size, uint8_t seed) {
  Bytes out(size);
  // The byte is truncated to 8 bits.
  for (uint32_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + seed);
  return out;
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, because the stream iterator starts at end.
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const std::string& path) {
  const Bytes bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace simtest
