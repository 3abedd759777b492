#include "sim/OutputQueue.h"

#include <algorithm>

namespace sim {

std::chrono::nanoseconds OutputQueue::byteTime(int baud) {
  constexpr long long kBitsPerByte = 10;
  if (baud <= 0) return {};
  return std::chrono::nanoseconds(kBitsPerByte * 1'000'000'000LL / baud);
}

void OutputQueue::push(const std::vector<uint8_t>& bytes, Clock::time_point now) {
  for (uint8_t b : bytes) {
    // A line that has been idle starts again now, not in the past.
    lineFree_ = std::max(lineFree_, now) + byteTime_;
    bytes_.push_back(b);
    dueAt_.push_back(lineFree_);
  }
}

std::vector<uint8_t> OutputQueue::due(Clock::time_point now) const {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < bytes_.size() && dueAt_[i] <= now; ++i) out.push_back(bytes_[i]);
  return out;
}

void OutputQueue::drop(size_t n) {
  n = std::min(n, bytes_.size());
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(n));
  dueAt_.erase(dueAt_.begin(), dueAt_.begin() + static_cast<long>(n));
}

void OutputQueue::clear() {
  bytes_.clear();
  dueAt_.clear();
  lineFree_ = {};
}

std::optional<OutputQueue::Clock::time_point> OutputQueue::nextDue() const {
  if (dueAt_.empty()) return std::nullopt;
  return dueAt_.front();
}

}  // namespace sim
