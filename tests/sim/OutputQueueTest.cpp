// The simulated radio's output timing, on a clock of the test's own.
#include <gtest/gtest.h>

#include <chrono>

#include "sim/OutputQueue.h"

namespace {

using sim::OutputQueue;
using namespace std::chrono_literals;

// Each test counts from this fixed point and hands every time to due() itself, so no real time
// passes.
const OutputQueue::Clock::time_point kStart{1s};

// The byte value does not matter here: the tests count bytes, or compare two queues fed the same
// bytes.
std::vector<uint8_t> bytes(size_t count) { return std::vector<uint8_t>(count, 0x11); }

TEST(OutputQueue, WithoutLatencyEveryByteIsDueAtOnce) {
  OutputQueue queue;
  queue.push(bytes(3), kStart);
  EXPECT_EQ(queue.due(kStart).size(), 3u);
}

TEST(OutputQueue, LatencyHoldsAByteUntilItsTimerRunsOut) {
  // The first argument takes a per-byte time such as byteTime gives, and {} leaves bytes unpaced;
  // the second is how long a byte is held.
  OutputQueue queue({}, 16ms);
  queue.push(bytes(1), kStart);
  EXPECT_TRUE(queue.due(kStart + 15ms).empty());
  EXPECT_EQ(queue.nextDue(), kStart + 16ms);
  EXPECT_EQ(queue.due(kStart + 16ms).size(), 1u);
}

TEST(OutputQueue, BytesGatheredMeanwhileLeaveWithTheFirst) {
  OutputQueue queue({}, 16ms);
  queue.push(bytes(1), kStart);
  // This byte arrives while the first one's timer runs, so at 16ms all 3 bytes leave together.
  queue.push(bytes(2), kStart + 10ms);
  EXPECT_TRUE(queue.due(kStart + 15ms).empty());
  EXPECT_EQ(queue.due(kStart + 16ms).size(), 3u);
}

TEST(OutputQueue, AByteAfterTheReleaseStartsATimerOfItsOwn) {
  OutputQueue queue({}, 16ms);
  queue.push(bytes(1), kStart);
  queue.push(bytes(1), kStart + 20ms);
  // due() counts every byte released up to the given time, including ones counted before: 1 at
  // 35ms, then 2 at 36ms, when the second timer (20+16) runs out.
  EXPECT_EQ(queue.due(kStart + 35ms).size(), 1u);
  EXPECT_EQ(queue.due(kStart + 36ms).size(), 2u);
}

TEST(OutputQueue, AFullPacketLeavesAtOnceAndTheNextByteWaits) {
  OutputQueue queue({}, 16ms);
  // The first kPacketBytes leave at once; the one byte left over waits the full 16ms.
  queue.push(bytes(OutputQueue::kPacketBytes + 1), kStart);
  EXPECT_EQ(queue.due(kStart).size(), OutputQueue::kPacketBytes);
  EXPECT_EQ(queue.due(kStart + 16ms).size(), OutputQueue::kPacketBytes + 1);
}

TEST(OutputQueue, PacedBytesFillAPacketAtTheLineRate) {
  const auto byte = OutputQueue::byteTime(38400);
  OutputQueue queue(byte, 100ms);
  queue.push(bytes(OutputQueue::kPacketBytes), kStart);
  // Paced at one byte time each, the packet fills at kStart plus kPacketBytes byte times, well
  // before the 100ms hold.
  const auto full = kStart + byte * OutputQueue::kPacketBytes;
  EXPECT_TRUE(queue.due(full - 1ns).empty());
  EXPECT_EQ(queue.due(full).size(), OutputQueue::kPacketBytes);
}

TEST(OutputQueue, ZeroLatencyKeepsThePacing) {
  const auto byte = OutputQueue::byteTime(38400);
  OutputQueue paced(byte);
  OutputQueue pacedWithZeroLatency(byte, 0ms);
  paced.push(bytes(100), kStart);
  pacedWithZeroLatency.push(bytes(100), kStart);
  // Each byte boundary from 0 to 100 is checked, so both queues must release the same bytes at
  // every step.
  for (int n = 0; n <= 100; ++n) {
    const auto now = kStart + byte * n;
    EXPECT_EQ(pacedWithZeroLatency.due(now), paced.due(now)) << n;
  }
}

}  // namespace
