#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace sim {

// Bytes on their way to the updater. Without pacing each byte is due at once;
// with it, each byte is due when a real line would have finished sending it,
// one byte time after the previous one.
class OutputQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // 10 bits (start, 8 data, stop) at the given rate; 0 = no pacing.
  static std::chrono::nanoseconds byteTime(int baud);

  explicit OutputQueue(std::chrono::nanoseconds byteTime = {}) : byteTime_(byteTime) {}

  void push(const std::vector<uint8_t>& bytes, Clock::time_point now);
  // The bytes due by `now`, oldest first.
  std::vector<uint8_t> due(Clock::time_point now) const;
  // Removes the first n bytes (those written).
  void drop(size_t n);
  void clear();

  bool empty() const { return bytes_.empty(); }
  // When the first waiting byte is due; none when empty.
  std::optional<Clock::time_point> nextDue() const;

 private:
  std::chrono::nanoseconds byteTime_;
  Clock::time_point lineFree_{};
  std::deque<uint8_t> bytes_;
  std::deque<Clock::time_point> dueAt_;
};

}  // namespace sim
