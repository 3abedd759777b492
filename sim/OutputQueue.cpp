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
    const Clock::time_point due = throughBridge(lineFree_);
    bytes_.push_back(b);
    dueAt_.push_back(due);
  }
}

OutputQueue::Clock::time_point OutputQueue::throughBridge(Clock::time_point arrival) {
  if (latency_ == std::chrono::nanoseconds::zero()) return arrival;
  // The first byte into an empty bridge starts its timer.
  if (held_ == 0 || arrival >= release_) {
    held_ = 0;
    release_ = arrival + latency_;
  }
  if (++held_ < kPacketBytes) return release_;
  // A full packet leaves at once. The bytes held before this one are the
  // last ones queued: none has been written, since none was due yet.
  std::fill(dueAt_.end() - static_cast<long>(held_ - 1), dueAt_.end(), arrival);
  held_ = 0;
  return arrival;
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
  held_ = 0;
}

std::optional<OutputQueue::Clock::time_point> OutputQueue::nextDue() const {
  if (dueAt_.empty()) return std::nullopt;
  return dueAt_.front();
}

}  // namespace sim
