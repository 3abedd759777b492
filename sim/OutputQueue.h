#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace sim {

// Bytes on their way to the updater. Without pacing each byte is due at once;
// with it, each byte is due when a real line would have finished sending it,
// one byte time after the previous one. With a latency, a USB serial bridge
// stands between the line and the updater: it holds what it gathers until the
// latency has passed since the first byte held, or until a packet is full.
class OutputQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // A 64-byte USB packet less the two status bytes the bridge puts first.
  static constexpr size_t kPacketBytes = 62;

  // 10 bits (start, 8 data, stop) at the given rate; 0 = no pacing.
  static std::chrono::nanoseconds byteTime(int baud);

  // A zero byte time: no pacing; a zero latency: no bridge.
  explicit OutputQueue(std::chrono::nanoseconds byteTime = {}, std::chrono::nanoseconds latency = {})
      : byteTime_(byteTime), latency_(latency) {}

  void push(const std::vector<uint8_t>& bytes, Clock::time_point now);
  // The bytes due by `now`, oldest first.
  std::vector<uint8_t> due(Clock::time_point now) const;
  // Removes the first n bytes (those written).
  void drop(size_t n);
  void clear();

  bool empty() const { return bytes_.empty(); }
  // When waiting byte i (from 0, below the count of those due) is due.
  Clock::time_point dueAt(size_t i) const { return dueAt_[i]; }
  // When the first waiting byte is due; none when empty.
  std::optional<Clock::time_point> nextDue() const;

 private:
  // When a byte off the line at `arrival` leaves the bridge.
  Clock::time_point throughBridge(Clock::time_point arrival);

  std::chrono::nanoseconds byteTime_;
  std::chrono::nanoseconds latency_;
  Clock::time_point lineFree_{};
  // The bytes the bridge holds (the last ones queued) and when they leave.
  size_t held_ = 0;
  Clock::time_point release_{};
  std::deque<uint8_t> bytes_;
  std::deque<Clock::time_point> dueAt_;
};

}  // namespace sim
