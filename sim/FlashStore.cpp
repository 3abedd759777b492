/*
 * Models one processor's flash as a byte array covering its window, which starts fully erased.
 * Reads outside the window return the erased value, so compares and sums treat those bytes as
 * blank. Writes behave like flash: erase sets bytes to kErased, while program can only clear bits
 * and reports whether each byte ended up equal to the data. loadFile and dumpFile copy the array
 * to and from files.
 */
#include "sim/FlashStore.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace sim {

FlashStore::FlashStore(AddressRange window) : window_(window), bytes_(window.size(), kErased) {}

uint8_t FlashStore::at(uint32_t address) const {
  return window_.contains(address) ? bytes_[address - window_.first] : kErased;
}

std::vector<uint8_t> FlashStore::read(uint32_t address, uint32_t length) const {
  std::vector<uint8_t> out(length);
  for (uint32_t i = 0; i < length; ++i) out[i] = at(address + i);
  return out;
}

bool FlashStore::isErased(uint32_t address, uint32_t length) const {
  for (uint32_t i = 0; i < length; ++i)
    if (at(address + i) != kErased) return false;
  return true;
}

bool FlashStore::equals(uint32_t address, const std::vector<uint8_t>& data) const {
  for (size_t i = 0; i < data.size(); ++i)
    if (at(address + static_cast<uint32_t>(i)) != data[i]) return false;
  return true;
}

// The range is clipped to the window; a range wholly outside it erases nothing.
void FlashStore::erase(const AddressRange& range) {
  const uint32_t first = std::max(range.first, window_.first);
  const uint32_t last = std::min(range.last, window_.last);
  if (first > last) return;
  std::fill(bytes_.begin() + (first - window_.first), bytes_.begin() + (last - window_.first) + 1,
            kErased);
}

// A cell holding 0x0F programmed with 0xF3 becomes 0x03 and fails to verify. The cells are changed
// anyway, so a failed program leaves them partly written.
bool FlashStore::program(uint32_t address, const std::vector<uint8_t>& data) {
  if (!window_.contains(address, static_cast<uint32_t>(data.size()))) return false;
  bool verified = true;
  for (size_t i = 0; i < data.size(); ++i) {
    uint8_t& cell = bytes_[address - window_.first + i];
    cell &= data[i];
    verified = verified && cell == data[i];
  }
  return verified;
}

// The range is inclusive. The sum is taken in 32 bits and truncated to 16, so it counts modulo
// 65536, and each address outside the window adds kErased.
uint16_t FlashStore::sum16(const AddressRange& range) const {
  uint32_t sum = 0;
  // Testing a == range.last after adding includes the last address without computing last + 1.
  for (uint32_t a = range.first;; ++a) {
    sum += at(a);
    if (a == range.last) break;
  }
  return static_cast<uint16_t>(sum);
}

bool FlashStore::loadFile(const std::string& path, uint32_t address, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  // The whole file is read. A non-empty file must fit entirely in the window starting at address.
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const bool fits = data.size() <= window_.size() &&
                    window_.contains(address, static_cast<uint32_t>(data.size()));
  if (!data.empty() && !fits) {
    error = path + " (" + std::to_string(data.size()) + " bytes) does not fit the flash window";
    return false;
  }
  std::copy(data.begin(), data.end(), bytes_.begin() + (address - window_.first));
  return true;
}

// The whole window is written, erased bytes included, so the file is exactly as long as the
// window.
bool FlashStore::dumpFile(const std::string& path, std::string& error) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace sim
