#include "sequencer/MemoryImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

MemoryImage::MemoryImage(uint32_t capacity)
    : capacity_(capacity), buffer_(std::make_unique<uint8_t[]>(capacity)) {
  if (capacity_ > 0) std::memset(buffer_.get(), kFill, capacity_);
}

MemoryImage::~MemoryImage() = default;

int32_t MemoryImage::length() const {
  return lowest_ < 0 ? 0 : highest_ - lowest_ + 1;
}

bool MemoryImage::inRange(int64_t a) const {
  // [lowest, highest] always lies inside the window.
  return lowest_ >= 0 && a >= lowest_ && a <= highest_;
}

uint8_t MemoryImage::byteAt(int32_t a) const {
  return inRange(a) ? buffer_[a - windowStart_] : kFill;
}

int32_t MemoryImage::read(int32_t a, int32_t n, uint8_t* out) const {
  for (int32_t i = 0; i < n; ++i) {
    const int64_t at = int64_t{a} + i;
    out[i] = inRange(at) ? buffer_[at - windowStart_] : kFill;
  }
  return std::max(n, 0);
}

bool MemoryImage::isBlank(int32_t a, int32_t n) const {
  for (int32_t i = 0; i < n; ++i) {
    const int64_t at = int64_t{a} + i;
    if (inRange(at) && buffer_[at - windowStart_] != kFill) return false;
  }
  return true;
}

uint16_t MemoryImage::sum16(int32_t first, int32_t last) const {
  if (last < first) return 0;
  // Written bytes from the buffer, everything else counts as fill.
  uint32_t sum = 0;
  int64_t written = 0;
  if (lowest_ >= 0) {
    const int64_t from = std::max<int64_t>(first, lowest_);
    const int64_t to = std::min<int64_t>(last, highest_);
    for (int64_t a = from; a <= to; ++a) sum += buffer_[a - windowStart_];
    written = std::max<int64_t>(to - from + 1, 0);
  }
  const int64_t unwritten = int64_t{last} - first + 1 - written;
  sum += static_cast<uint32_t>((unwritten % 65536) * kFill);
  return static_cast<uint16_t>(sum);
}

uint8_t* MemoryImage::reserve(int32_t a, int32_t n) {
  if (a < 0 || n <= 0) return nullptr;
  const int64_t last = int64_t{a} + n - 1;
  if (last > std::numeric_limits<int32_t>::max()) return nullptr;
  if (lowest_ < 0) {
    if (static_cast<uint32_t>(n) > capacity_) return nullptr;
    lowest_ = a;
    highest_ = static_cast<int32_t>(last);
    windowStart_ = a;
    return buffer_.get();
  }
  const int32_t lowest = std::min(lowest_, a);
  const int32_t highest = static_cast<int32_t>(std::max<int64_t>(highest_, last));
  if (int64_t{highest} - lowest + 1 > capacity_) return nullptr;
  lowest_ = lowest;
  highest_ = highest;
  // The window starts at the first address reserved and only ever moves to a
  // new lowest address, so it always begins at the lowest address: a range
  // no longer than the capacity then always ends inside it, and only growth
  // downwards moves the contents.
  if (lowest < windowStart_) {
    // Contents move up; the top d bytes lie beyond the new range.
    uint8_t* buffer = buffer_.get();
    const uint32_t d = std::min<uint32_t>(windowStart_ - lowest, capacity_);
    std::memmove(buffer + d, buffer, capacity_ - d);
    std::memset(buffer, kFill, d);
    windowStart_ = lowest;
  }
  return buffer_.get() + (a - windowStart_);
}
