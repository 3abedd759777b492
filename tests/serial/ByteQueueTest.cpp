/*
 * Tests ByteQueue, a growable byte buffer that reads from a moving head. pushBack and append add
 * at the back, and popFront returns the next byte as 0 to 255, or -1 when empty. Consumed bytes
 * stay in storage until the head passes 4096, and the next pop then copies the live bytes down.
 * Growth and compaction tests check exact capacities. Death tests check that at() outside the live
 * bytes reaches the fatal handler and aborts.
 */
#include "serial/ByteQueue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include "serial/FatalError.h"

namespace {

// Byte i holds (i + seed) mod 251, so copies with different seeds differ.
std::vector<uint8_t> pattern(int n, int seed = 0) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>((i + seed) % 251);
  return bytes;
}

// data() points at the head, so this gives the live bytes only.
std::vector<uint8_t> contents(const ByteQueue& q) { return {q.data(), q.data() + q.length()}; }

TEST(ByteQueue, FreshQueueIsEmptyWithOneByteAndPopsMinusOne) {
  ByteQueue q;
  EXPECT_EQ(q.length(), 0);
  EXPECT_EQ(q.capacity(), 1);
  EXPECT_EQ(q.popFront(), -1);
  EXPECT_EQ(q.length(), 0);
}

TEST(ByteQueue, ByteFFPopsAs255NotAsEmpty) {
  ByteQueue q;
  q.pushBack(0xFF).pushBack(0x00);
  // A stored 0xFF must come back as 255, kept apart from -1, which means empty.
  EXPECT_EQ(q.popFront(), 255);
  EXPECT_EQ(q.popFront(), 0);
  EXPECT_EQ(q.popFront(), -1);
}

TEST(ByteQueue, GrowthKeepsAQuarterOfThePreviousLengthInReserve) {
  ByteQueue q;
  const auto first = pattern(3000);
  q.append(first.data(), 3000);
  EXPECT_EQ(q.capacity(), 3000);
  const auto second = pattern(100, 7);
  q.append(second.data(), 100);
  // 3000 plus 100 gives 3100, and a quarter of the previous 3000 adds 750, so the capacity is
  // 3850.
  EXPECT_EQ(q.capacity(), 3850);
  // Within the reserve nothing moves.
  const uint8_t* before = q.data();
  // 3150 bytes still fit within 3850, so the storage stays where it is.
  q.append(second.data(), 50);
  EXPECT_EQ(q.data(), before);
  EXPECT_EQ(q.capacity(), 3850);
  auto expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), second.begin(), second.begin() + 50);
  EXPECT_EQ(contents(q), expected);
}

TEST(ByteQueue, GrownBytesHoldTheFillByteAndShrinkingKeepsStorage) {
  ByteQueue q;
  q.pushBack(9);
  // The new bytes are zero, and the result is the new length.
  EXPECT_EQ(q.setLength(5), 5);
  EXPECT_EQ(contents(q), (std::vector<uint8_t>{9, 0, 0, 0, 0}));
  EXPECT_EQ(q.setLength(0), 0);
  EXPECT_EQ(q.capacity(), 5);
  q.reset();
  EXPECT_EQ(q.capacity(), 1);
  EXPECT_EQ(q.length(), 0);
}

TEST(ByteQueue, FrontRemovalCompactsOnceAfter4096ConsumedBytes) {
  ByteQueue q;
  const auto bytes = pattern(6000);
  q.append(bytes.data(), 6000);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(q.popFront(), bytes[static_cast<size_t>(i)]);
  // The 4097th pop triggers the copy, leaving 6000 - 4097 = 1903 live bytes, and the storage
  // shrinks to exactly that.
  EXPECT_EQ(q.headOffset(), 4096);  // no copy yet
  EXPECT_EQ(q.popFront(), bytes[4096]);
  EXPECT_EQ(q.headOffset(), 0);
  EXPECT_EQ(q.capacity(), 1903);  // exactly the live bytes
  for (int i = 4097; i < 5000; ++i) ASSERT_EQ(q.popFront(), bytes[static_cast<size_t>(i)]);
  EXPECT_EQ(q.headOffset(), 903);
  EXPECT_EQ(contents(q), std::vector<uint8_t>(bytes.begin() + 5000, bytes.end()));
}

TEST(ByteQueue, CompactOfAnEmptyQueueKeepsOneByte) {
  ByteQueue q;
  const auto bytes = pattern(20);
  q.append(bytes.data(), 20).setLength(0);
  // Twenty bytes of storage with no live bytes shrink to one byte, never to zero.
  q.compact();
  EXPECT_EQ(q.capacity(), 1);
  EXPECT_EQ(q.length(), 0);
  EXPECT_EQ(q.popFront(), -1);
}

TEST(ByteQueue, AssignFromItsOwnTailDropsTheFrontInPlace) {
  ByteQueue q;
  const auto bytes = pattern(3000);
  q.append(bytes.data(), 3000);
  const uint8_t* storage = q.data();
  // The source lies inside the queue's own storage, and the live bytes must move to the start
  // without a new allocation.
  q.assign(q.data() + 1024, q.length() - 1024);
  EXPECT_EQ(q.data(), storage);
  EXPECT_EQ(contents(q), std::vector<uint8_t>(bytes.begin() + 1024, bytes.end()));
}

TEST(ByteQueue, AppendingItsOwnBytesSurvivesTheReallocation) {
  ByteQueue q;
  const auto bytes = pattern(100);
  q.append(bytes.data(), 100);
  // Doubling past the capacity reallocates while the source still points into the old storage.
  q.append(q.data(), q.length());
  auto twice = bytes;
  twice.insert(twice.end(), bytes.begin(), bytes.end());
  EXPECT_EQ(contents(q), twice);
}

TEST(ByteQueue, AtAddressesLiveBytes) {
  ByteQueue q;
  q.pushBack(1).pushBack(2).pushBack(3);
  q.popFront();
  EXPECT_EQ(*q.at(0), 2);
  EXPECT_EQ(*q.at(1), 3);
  *q.at(1) = 7;
  EXPECT_EQ(q.popFront(), 2);
  EXPECT_EQ(q.popFront(), 7);
}

// An index outside the live bytes is a programming error: the handler the
// program installed is told, and the process aborts.
void expectFatalAt(int index) {
  // The brackets in the handler's text let the death test tell it apart from the plain message.
  setFatalErrorHandler(
      [](const std::string& text) { std::fprintf(stderr, "fatal[%s]\n", text.c_str()); });
  ByteQueue q;
  q.pushBack(1).pushBack(2);
  q.at(index);
}

TEST(ByteQueueDeathTest, OutOfRangeAtTellsTheHandlerAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 2 is one past the last live byte, and -1 lies before the head.
  for (int index : {2, 3, -1}) {
    SCOPED_TRACE(index);
    EXPECT_EXIT(expectFatalAt(index), testing::KilledBySignal(SIGABRT),
                "fatal\\[Out of cmcBuff element !\\]");
  }
}

// Without a handler installed (a tool without windows) the text still
// reaches standard error before the abort.
TEST(ByteQueueDeathTest, WithoutAHandlerTheTextGoesToStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The anchored pattern needs standard error to hold exactly the message and a newline.
  EXPECT_EXIT(ByteQueue().at(0), testing::KilledBySignal(SIGABRT), "^Out of cmcBuff element !\n$");
}

}  // namespace
