#include "serial/ByteQueue.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "serial/FatalError.h"

namespace {

// Front removal moves no memory until this many bytes have been consumed.
constexpr int32_t kCompactAfter = 4096;

}  // namespace

ByteQueue::ByteQueue() { reset(); }

ByteQueue::~ByteQueue() { delete[] storage_; }

ByteQueue& ByteQueue::reset() {
  delete[] storage_;
  storage_ = new uint8_t[1]();
  head_ = storage_;
  length_ = 0;
  capacity_ = 1;
  fill_ = 0;
  return *this;
}

int32_t ByteQueue::setLength(int32_t n) {
  // The old storage (if any) is released on return.
  resize(n);
  return length_;
}

std::unique_ptr<uint8_t[]> ByteQueue::resize(int32_t n) {
  n = std::max(n, 0);
  std::unique_ptr<uint8_t[]> old;
  if (n > capacity_) {
    // Keep a reserve of a quarter of the previous length for further appends.
    const int64_t wanted = int64_t{n} + length_ / 4;
    const int32_t newCapacity =
        static_cast<int32_t>(std::min<int64_t>(wanted, std::numeric_limits<int32_t>::max()));
    auto* fresh = new uint8_t[std::max(newCapacity, 1)];
    std::memcpy(fresh, head_, static_cast<size_t>(length_));
    std::memset(fresh + length_, fill_, static_cast<size_t>(newCapacity - length_));
    old.reset(storage_);
    storage_ = head_ = fresh;
    capacity_ = newCapacity;
  }
  length_ = n;
  return old;
}

int32_t ByteQueue::length() const { return length_; }

uint8_t* ByteQueue::data() { return head_; }

const uint8_t* ByteQueue::data() const { return head_; }

ByteQueue& ByteQueue::pushBack(uint8_t byte) {
  setLength(length_ + 1);
  head_[length_ - 1] = byte;
  return *this;
}

ByteQueue& ByteQueue::append(const void* bytes, int32_t n) {
  if (n <= 0) return *this;
  const int32_t at = length_;
  // The old storage stays alive until the copy is done, so a source inside
  // this queue survives a reallocation.
  const auto old = resize(at + n);
  std::memmove(head_ + at, bytes, static_cast<size_t>(n));
  return *this;
}

ByteQueue& ByteQueue::assign(const void* bytes, int32_t n) {
  n = std::max(n, 0);
  const auto old = resize(n);
  if (n > 0) std::memmove(head_, bytes, static_cast<size_t>(n));
  return *this;
}

uint8_t* ByteQueue::at(int32_t i) {
  if (i < 0 || i >= length_) fatalError("Out of cmcBuff element !");
  return head_ + i;
}

int ByteQueue::popFront() {
  if (length_ <= 0) return -1;
  const uint8_t byte = *head_;
  ++head_;
  --capacity_;
  setLength(length_ - 1);
  if (headOffset() > kCompactAfter) compact();
  return byte;
}

ByteQueue& ByteQueue::compact() {
  const int32_t size = std::max(length_, 1);
  auto* fresh = new uint8_t[size]();
  std::memcpy(fresh, head_, static_cast<size_t>(length_));
  delete[] storage_;
  storage_ = head_ = fresh;
  capacity_ = size;
  return *this;
}

int32_t ByteQueue::capacity() const { return capacity_; }

int32_t ByteQueue::headOffset() const { return static_cast<int32_t>(head_ - storage_); }
