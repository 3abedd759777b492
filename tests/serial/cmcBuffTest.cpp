/*
 * Tests for cmcBuff, a byte queue that is read from the front and grown at the back, checked only
 * through its public calls. The `pattern` and `contents` helpers build the expected bytes and take
 * a copy of the live bytes. The tests cover the empty state, growth with a reserve, compaction
 * after bytes are taken from the front, Assign and Append from the queue's own storage, and the
 * fatal path of an out-of-range At.
 */
#include "serial/cmcBuff.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include "EventLoop.h"
#include "platform/Dialogs.h"

namespace {

std::vector<uint8_t> pattern(int n, int seed = 0) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  // The values cycle through 0..250 and `seed` shifts where the cycle starts, so a byte that moves
  // to the wrong place shows up as a mismatch.
  for (int i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>((i + seed) % 251);
  return bytes;
}

// Data() points at the first live byte, not at the start of storage, so the copy stays right after
// PopFront has advanced the head.
std::vector<uint8_t> contents(const cmcBuff& q) { return {q.Data(), q.Data() + q.Length()}; }

TEST(cmcBuff, FreshQueueIsEmptyWithOneByteAndPopsMinusOne) {
  cmcBuff q;
  EXPECT_EQ(q.Length(), 0);
  EXPECT_EQ(q.Capacity(), 1);
  // The result is wider than a byte: -1 means empty, and the next test shows that 0xFF still comes
  // back as 255.
  EXPECT_EQ(q.PopFront(), -1);
  EXPECT_EQ(q.Length(), 0);
}

TEST(cmcBuff, ByteFFPopsAs255NotAsEmpty) {
  cmcBuff q;
  q.PushBack(0xFF).PushBack(0x00);
  EXPECT_EQ(q.PopFront(), 255);
  EXPECT_EQ(q.PopFront(), 0);
  EXPECT_EQ(q.PopFront(), -1);
}

TEST(cmcBuff, GrowthKeepsAQuarterOfThePreviousLengthInReserve) {
  cmcBuff q;
  const auto first = pattern(3000);
  q.Append(first.data(), 3000);
  EXPECT_EQ(q.Capacity(), 3000);
  const auto second = pattern(100, 7);
  q.Append(second.data(), 100);
  // Growth to 3100 bytes adds a quarter of the old length of 3000, so 3100 + 750 = 3850.
  EXPECT_EQ(q.Capacity(), 3850);
  // Within the reserve nothing moves.
  const uint8_t* before = q.Data();
  // 3150 bytes still fit in 3850, so the storage pointer must not change.
  q.Append(second.data(), 50);
  EXPECT_EQ(q.Data(), before);
  EXPECT_EQ(q.Capacity(), 3850);
  auto expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), second.begin(), second.begin() + 50);
  EXPECT_EQ(contents(q), expected);
}

TEST(cmcBuff, GrownBytesHoldTheFillByteAndShrinkingKeepsStorage) {
  cmcBuff q;
  q.PushBack(9);
  // Growing fills the new bytes with zero, and shrinking to 0 keeps the 5 bytes of storage until
  // Reset.
  EXPECT_EQ(q.SetLength(5), 5);
  EXPECT_EQ(contents(q), (std::vector<uint8_t>{9, 0, 0, 0, 0}));
  EXPECT_EQ(q.SetLength(0), 0);
  EXPECT_EQ(q.Capacity(), 5);
  q.Reset();
  EXPECT_EQ(q.Capacity(), 1);
  EXPECT_EQ(q.Length(), 0);
}

TEST(cmcBuff, FrontRemovalCompactsOnceAfter4096ConsumedBytes) {
  cmcBuff q;
  const auto bytes = pattern(6000);
  q.Append(bytes.data(), 6000);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(q.PopFront(), bytes[static_cast<size_t>(i)]);
  // 4096 bytes have been consumed and the head has only advanced, with no copy yet.
  EXPECT_EQ(q.HeadOffset(), 4096);  // no copy yet
  EXPECT_EQ(q.PopFront(), bytes[4096]);
  // The 4097th pop triggers compaction, leaving 6000 - 4097 = 1903 live bytes that are moved to
  // offset 0.
  EXPECT_EQ(q.HeadOffset(), 0);
  EXPECT_EQ(q.Capacity(), 1903);  // exactly the live bytes
  for (int i = 4097; i < 5000; ++i) ASSERT_EQ(q.PopFront(), bytes[static_cast<size_t>(i)]);
  // 903 more pops (4097..4999) move the head forward again from 0.
  EXPECT_EQ(q.HeadOffset(), 903);
  EXPECT_EQ(contents(q), std::vector<uint8_t>(bytes.begin() + 5000, bytes.end()));
}

TEST(cmcBuff, CompactOfAnEmptyQueueKeepsOneByte) {
  cmcBuff q;
  const auto bytes = pattern(20);
  // Append returns the queue, so SetLength(0) can be chained to empty it.
  q.Append(bytes.data(), 20).SetLength(0);
  q.Compact();
  EXPECT_EQ(q.Capacity(), 1);
  EXPECT_EQ(q.Length(), 0);
  EXPECT_EQ(q.PopFront(), -1);
}

TEST(cmcBuff, AssignFromItsOwnTailDropsTheFrontInPlace) {
  cmcBuff q;
  const auto bytes = pattern(3000);
  q.Append(bytes.data(), 3000);
  const uint8_t* storage = q.Data();
  // The source lies inside the queue's own storage, and the front is dropped without a new
  // allocation.
  q.Assign(q.Data() + 1024, q.Length() - 1024);
  EXPECT_EQ(q.Data(), storage);
  EXPECT_EQ(contents(q), std::vector<uint8_t>(bytes.begin() + 1024, bytes.end()));
}

TEST(cmcBuff, AppendingItsOwnBytesSurvivesTheReallocation) {
  cmcBuff q;
  const auto bytes = pattern(100);
  q.Append(bytes.data(), 100);
  // Doubling 100 bytes to 200 forces a reallocation while the source still points into the old
  // storage.
  q.Append(q.Data(), q.Length());
  auto twice = bytes;
  twice.insert(twice.end(), bytes.begin(), bytes.end());
  EXPECT_EQ(contents(q), twice);
}

TEST(cmcBuff, AtAddressesLiveBytes) {
  cmcBuff q;
  q.PushBack(1).PushBack(2).PushBack(3);
  q.PopFront();
  EXPECT_EQ(*q.At(0), 2);
  EXPECT_EQ(*q.At(1), 3);
  *q.At(1) = 7;
  EXPECT_EQ(q.PopFront(), 2);
  EXPECT_EQ(q.PopFront(), 7);
}

// An index outside the live bytes is a programming error: the box names the
// program and the process aborts.
void expectFatalAt(int index) {
  // The expected caption is the program name, which is why the app is set up before the box can be
  // shown.
  testApp();
  // The box text goes to stderr so that EXPECT_EXIT can match it against its regex.
  platform::setErrorBoxHandler([](const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "box[%s] caption[%s]\n", text.c_str(), caption.c_str());
  });
  cmcBuff q;
  q.PushBack(1).PushBack(2);
  q.At(index);
}

TEST(cmcBuffDeathTest, OutOfRangeAtShowsTheBoxAndAborts) {
  // In the threadsafe style the child process re-runs the test binary instead of only forking.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 2 is one past the two live bytes, 3 is further out, and -1 is negative; each must abort.
  for (int index : {2, 3, -1}) {
    SCOPED_TRACE(index);
    EXPECT_EXIT(expectFatalAt(index), testing::KilledBySignal(SIGABRT),
                "box\\[Out of cmcBuff element !\\] caption\\[serial_tests\\]");
  }
}

}  // namespace
