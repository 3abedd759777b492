#pragma once

#include <cstdint>
#include <memory>

// A growable first-in, first-out byte queue: appending is amortised by a
// reserve of a quarter of the previous length, and removal at the front is a
// pointer step until more than 4096 bytes have been consumed.
class ByteQueue {
 public:
  ByteQueue();
  ~ByteQueue();
  ByteQueue(const ByteQueue&) = delete;
  ByteQueue& operator=(const ByteQueue&) = delete;

  // Back to one byte of storage, empty, fill byte 0.
  ByteQueue& reset();
  // Grows the storage when n exceeds the capacity; shrinking only lowers the length.
  int32_t setLength(int32_t n);
  int32_t length() const;
  // The first live byte; valid until the next operation that can reallocate.
  uint8_t* data();
  const uint8_t* data() const;
  ByteQueue& pushBack(uint8_t byte);
  ByteQueue& append(const void* bytes, int32_t n);
  // Replaces the content; the source may lie inside the queue's own live bytes
  // as long as n does not exceed the current length.
  ByteQueue& assign(const void* bytes, int32_t n);
  // The byte at place i. An index outside the live bytes is a fatal error
  // (see FatalError.h): callers check length() first.
  uint8_t* at(int32_t i);
  // The first byte as 0..255, or -1 when the queue is empty.
  int popFront();
  // Moves the live bytes into an allocation of exactly max(length, 1) bytes.
  ByteQueue& compact();

  // Bytes from the first live byte to the end of the storage.
  int32_t capacity() const;
  // Bytes consumed at the front since the storage was last allocated.
  int32_t headOffset() const;

 private:
  // Sets the length, growing the storage when needed; returns the replaced
  // storage so that a caller may still copy from it.
  std::unique_ptr<uint8_t[]> resize(int32_t n);

  uint8_t* storage_ = nullptr;
  uint8_t* head_ = nullptr;
  int32_t length_ = 0;
  int32_t capacity_ = 0;
  uint8_t fill_ = 0;
};
