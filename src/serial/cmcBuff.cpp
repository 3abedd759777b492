/*
 * A growable byte queue: storage_ owns one allocation, head_ points at its first live byte,
 * length_ counts the live bytes and capacity_ counts the room from head_ to the end of the
 * allocation. Appends go through Resize, which reallocates only when the new length exceeds
 * capacity_ and hands back the old allocation so a copy out of it can finish. PopFront removes
 * bytes by moving head_ forward inside the same allocation. Compact later drops the consumed
 * prefix by copying the live bytes into a fresh allocation of their own size.
 */
#include "serial/cmcBuff.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/Dialogs.h"

namespace {

// Front removal moves no memory until this many bytes have been consumed.
constexpr int32_t kCompactAfter = 4096;

// Returns an empty name when no QCoreApplication exists yet.
std::string executableFileName() {
  if (QCoreApplication::instance() == nullptr) return {};
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit().toStdString();
}

// Never returns: the message box is followed by abort, so At never hands back a pointer outside
// the live bytes.
[[noreturn]] void outOfRange() {
  platform::showErrorBox("Out of cmcBuff element !", executableFileName());
  std::abort();
}

}  // namespace

cmcBuff::cmcBuff() { Reset(); }

cmcBuff::~cmcBuff() { delete[] storage_; }

cmcBuff& cmcBuff::Reset() {
  delete[] storage_;
  // One zeroed byte stays allocated even when the queue is empty, so head_ and storage_ always
  // point somewhere.
  storage_ = new uint8_t[1]();
  head_ = storage_;
  length_ = 0;
  capacity_ = 1;
  fill_ = 0;
  return *this;
}

int32_t cmcBuff::SetLength(int32_t n) {
  // The old storage (if any) is released on return.
  Resize(n);
  return length_;
}

std::unique_ptr<uint8_t[]> cmcBuff::Resize(int32_t n) {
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

int32_t cmcBuff::Length() const { return length_; }

uint8_t* cmcBuff::Data() { return head_; }

const uint8_t* cmcBuff::Data() const { return head_; }

cmcBuff& cmcBuff::PushBack(uint8_t byte) {
  SetLength(length_ + 1);
  head_[length_ - 1] = byte;
  return *this;
}

cmcBuff& cmcBuff::Append(const void* bytes, int32_t n) {
  if (n <= 0) return *this;
  const int32_t at = length_;
  // The old storage stays alive until the copy is done, so a source inside
  // this queue survives a reallocation.
  const auto old = Resize(at + n);
  std::memmove(head_ + at, bytes, static_cast<size_t>(n));
  return *this;
}

cmcBuff& cmcBuff::Assign(const void* bytes, int32_t n) {
  n = std::max(n, 0);
  const auto old = Resize(n);
  if (n > 0) std::memmove(head_, bytes, static_cast<size_t>(n));
  return *this;
}

uint8_t* cmcBuff::At(int32_t i) {
  if (i < 0 || i >= length_) outOfRange();
  return head_ + i;
}

// Returns the byte as 0..255, or -1 on an empty queue, so callers can tell the two apart.
int cmcBuff::PopFront() {
  if (length_ <= 0) return -1;
  const uint8_t byte = *head_;
  ++head_;
  // The allocation is unchanged, so the room counted from head_ shrinks by one; the SetLength that
  // follows then never reallocates.
  --capacity_;
  SetLength(length_ - 1);
  if (HeadOffset() > kCompactAfter) Compact();
  return byte;
}

cmcBuff& cmcBuff::Compact() {
  const int32_t size = std::max(length_, 1);
  auto* fresh = new uint8_t[size]();
  std::memcpy(fresh, head_, static_cast<size_t>(length_));
  delete[] storage_;
  storage_ = head_ = fresh;
  capacity_ = size;
  return *this;
}

int32_t cmcBuff::Capacity() const { return capacity_; }

int32_t cmcBuff::HeadOffset() const { return static_cast<int32_t>(head_ - storage_); }
