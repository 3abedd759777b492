#include "sequencer/MemoryImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

MemoryImage::MemoryImage(uint32_t capacity)
    : m_capacity(capacity), m_buffer(std::make_unique<uint8_t[]>(capacity)) {
  fill(0xFF);
}

MemoryImage::~MemoryImage() = default;

void MemoryImage::fill(uint8_t b) {
  m_fill = b;
  if (m_capacity > 0) std::memset(m_buffer.get(), b, m_capacity);
  m_lowest = -1;
  m_highest = -1;
}

int32_t MemoryImage::length() const {
  return m_lowest < 0 ? 0 : m_highest - m_lowest + 1;
}

bool MemoryImage::inRange(int64_t a) const {
  // [lowest, highest] always lies inside the window.
  return m_lowest >= 0 && a >= m_lowest && a <= m_highest;
}

uint8_t MemoryImage::byteAt(int32_t a) const {
  return inRange(a) ? m_buffer[a - m_windowStart] : m_fill;
}

int32_t MemoryImage::read(int32_t a, int32_t n, uint8_t* out) const {
  for (int32_t i = 0; i < n; ++i) {
    const int64_t at = int64_t{a} + i;
    out[i] = inRange(at) ? m_buffer[at - m_windowStart] : m_fill;
  }
  return std::max(n, 0);
}

bool MemoryImage::isBlank(int32_t a, int32_t n) const {
  for (int32_t i = 0; i < n; ++i) {
    const int64_t at = int64_t{a} + i;
    if (inRange(at) && m_buffer[at - m_windowStart] != m_fill) return false;
  }
  return true;
}

uint16_t MemoryImage::sum16(int32_t first, int32_t last) const {
  if (last < first) return 0;
  // Written bytes from the buffer, everything else counts as fill.
  uint32_t sum = 0;
  int64_t written = 0;
  if (m_lowest >= 0) {
    const int64_t from = std::max<int64_t>(first, m_lowest);
    const int64_t to = std::min<int64_t>(last, m_highest);
    for (int64_t a = from; a <= to; ++a) sum += m_buffer[a - m_windowStart];
    written = std::max<int64_t>(to - from + 1, 0);
  }
  const int64_t unwritten = int64_t{last} - first + 1 - written;
  sum += static_cast<uint32_t>((unwritten % 65536) * m_fill);
  return static_cast<uint16_t>(sum);
}

uint8_t* MemoryImage::reserve(int32_t a, int32_t n) {
  if (a < 0 || n <= 0) return nullptr;
  const int64_t last = int64_t{a} + n - 1;
  if (last > std::numeric_limits<int32_t>::max()) return nullptr;
  if (m_lowest < 0) {
    if (static_cast<uint32_t>(n) > m_capacity) return nullptr;
    m_lowest = a;
    m_highest = static_cast<int32_t>(last);
    m_windowStart = a;
    return m_buffer.get();
  }
  const int32_t lowest = std::min(m_lowest, a);
  const int32_t highest = static_cast<int32_t>(std::max<int64_t>(m_highest, last));
  if (int64_t{highest} - lowest + 1 > m_capacity) return nullptr;
  m_lowest = lowest;
  m_highest = highest;
  // The window starts at the first address reserved and only ever moves to a
  // new lowest address, so it always begins at the lowest address: a range
  // no longer than the capacity then always ends inside it, and only growth
  // downwards moves the contents.
  if (lowest < m_windowStart) {
    // Contents move up; the top d bytes lie beyond the new range.
    uint8_t* buffer = m_buffer.get();
    const uint32_t d = std::min<uint32_t>(m_windowStart - lowest, m_capacity);
    std::memmove(buffer + d, buffer, m_capacity - d);
    std::memset(buffer, m_fill, d);
    m_windowStart = lowest;
  }
  return m_buffer.get() + (a - m_windowStart);
}
