#pragma once

#include <cstdint>
#include <memory>

// A byte image of fixed capacity over a 32-bit address space. It holds one
// contiguous written range [lowest, highest] inside a movable window; every
// other address reads as the fill byte (0xFF, erased flash).
class MemoryImage {
 public:
  explicit MemoryImage(uint32_t capacity);
  ~MemoryImage();
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  int32_t lowest() const { return lowest_; }    // -1 when empty
  int32_t highest() const { return highest_; }  // -1 when empty
  int32_t windowStart() const { return windowStart_; }
  uint32_t capacity() const { return capacity_; }
  uint8_t fillByte() const { return kFill; }
  // 0 when empty, else highest - lowest + 1.
  int32_t length() const;

  uint8_t byteAt(int32_t a) const;
  // out[i] = byteAt(a + i) for i < n; returns n (0 for n <= 0). Addresses
  // beyond the 32-bit signed range read as fill.
  int32_t read(int32_t a, int32_t n, uint8_t* out) const;
  // True when all n bytes from a read as the fill byte.
  bool isBlank(int32_t a, int32_t n) const;
  // Sum of byteAt(first) .. byteAt(last), modulo 65536; 0 when last < first.
  uint16_t sum16(int32_t first, int32_t last) const;

  // n writable bytes for the addresses a .. a + n - 1, moving the window
  // (and the bytes already written) when the range grows below it; nullptr
  // when a < 0, n <= 0, the range would pass the largest signed 32-bit
  // address or outgrow the capacity (then nothing changes).
  uint8_t* reserve(int32_t a, int32_t n);

 private:
  bool inRange(int64_t a) const;

  uint32_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;
  int32_t windowStart_ = 0;
  static constexpr uint8_t kFill = 0xFF;  // erased flash
  int32_t lowest_ = -1;
  int32_t highest_ = -1;
};
