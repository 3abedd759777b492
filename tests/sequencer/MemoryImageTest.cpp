#include <gtest/gtest.h>

#include <map>
#include <random>

#include "sequencer/MemoryImage.h"

namespace {

TEST(MemoryImageTest, NewImageIsEmptyAndBlank) {
  MemoryImage image(0x100);
  EXPECT_EQ(image.length(), 0);
  EXPECT_EQ(image.lowest(), -1);
  for (int32_t a : {0, 0x80, 0xFFFF, -1, INT32_MIN, INT32_MAX}) EXPECT_EQ(image.byteAt(a), 0xFF);
  EXPECT_TRUE(image.isBlank(0, 0x200));
  EXPECT_TRUE(image.isBlank(INT32_MAX - 4, 16));
  uint8_t out[4] = {};
  EXPECT_EQ(image.read(INT32_MAX - 1, 4, out), 4);
  EXPECT_EQ(out[3], 0xFF);
}

TEST(MemoryImageTest, ReserveInEmptyImageStartsWindowThere) {
  MemoryImage image(0xC0000);
  uint8_t* p = image.reserve(0xBF7F8, 8);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(image.lowest(), 0xBF7F8);
  EXPECT_EQ(image.highest(), 0xBF7FF);
  EXPECT_EQ(image.windowStart(), 0xBF7F8);
  p[7] = 0x12;
  EXPECT_EQ(image.byteAt(0xBF7FF), 0x12);
  EXPECT_EQ(image.byteAt(0xBF800), 0xFF);
  EXPECT_FALSE(image.isBlank(0xBF780, 0x80));
}

TEST(MemoryImageTest, RefusedReservations) {
  struct Case {
    int32_t a, n;
  } const cases[] = {{-1, 4}, {0, 0}, {0, -5}, {0, 17}, {INT32_MAX - 2, 4}};
  for (const Case& c : cases) {
    MemoryImage image(16);
    EXPECT_EQ(image.reserve(c.a, c.n), nullptr) << c.a << " " << c.n;
    EXPECT_EQ(image.length(), 0);
  }
  // Growing past the capacity leaves the range as it was.
  MemoryImage image(16);
  ASSERT_NE(image.reserve(100, 8), nullptr);
  EXPECT_EQ(image.reserve(90, 8), nullptr);
  EXPECT_EQ(image.reserve(108, 9), nullptr);
  EXPECT_EQ(image.lowest(), 100);
  EXPECT_EQ(image.highest(), 107);
}

TEST(MemoryImageTest, Sum16WrapsAndCountsFill) {
  MemoryImage image(0x1000);
  uint8_t* p = image.reserve(0x10, 300);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 300; ++i) p[i] = 0xFF;
  EXPECT_EQ(image.sum16(0x10, 0x10 + 299), 10964);  // 76 500 mod 65 536
  // Unwritten addresses count as fill, inside and outside the window alike.
  MemoryImage empty(0x10);
  EXPECT_EQ(empty.sum16(1000, 1299), 10964);
  EXPECT_EQ(empty.sum16(5, 4), 0);
  p[0] = 0x01;
  EXPECT_EQ(image.sum16(0x0F, 0x11), 0xFF + 0x01 + 0xFF);
}

// Reservations that grow the written range down and up. Growing below the
// window moves the bytes written so far; growing above it never needs to,
// since the window begins at the lowest address written.
TEST(MemoryImageTest, WindowFollowsTheWrittenRange) {
  MemoryImage image(16);
  uint8_t* p = image.reserve(100, 4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(i + 1);
  p = image.reserve(92, 2);  // down by 8: contents move up
  ASSERT_NE(p, nullptr);
  p[0] = 0xA0;
  p[1] = 0xA1;
  EXPECT_EQ(image.windowStart(), 92);
  p = image.reserve(105, 3);  // up to 107 = window end
  ASSERT_NE(p, nullptr);
  p[2] = 0xB2;
  EXPECT_EQ(image.windowStart(), 92);
  EXPECT_EQ(image.length(), 16);
  const uint8_t expected[16] = {0xA0, 0xA1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                1,    2,    3,    4,    0xFF, 0xFF, 0xFF, 0xB2};
  uint8_t read[16];
  image.read(92, 16, read);
  EXPECT_EQ(0, memcmp(read, expected, 16));
  EXPECT_EQ(image.byteAt(91), 0xFF);
  EXPECT_EQ(image.byteAt(108), 0xFF);
}

// Random reservations against a plain map of what was written: the image
// must read back every byte and fill everywhere else.
TEST(MemoryImageTest, RandomReservationsKeepEveryByte) {
  std::mt19937 rng(5310);
  for (int round = 0; round < 50; ++round) {
    MemoryImage image(64);
    std::map<int32_t, uint8_t> written;
    for (int step = 0; step < 20; ++step) {
      const int32_t a = 1000 + static_cast<int32_t>(rng() % 120);
      const int32_t n = 1 + static_cast<int32_t>(rng() % 24);
      const int32_t lowBefore = image.lowest(), highBefore = image.highest();
      uint8_t* p = image.reserve(a, n);
      if (p == nullptr) {
        EXPECT_EQ(image.lowest(), lowBefore);
        EXPECT_EQ(image.highest(), highBefore);
        continue;
      }
      for (int32_t i = 0; i < n; ++i) {
        p[i] = static_cast<uint8_t>(rng() % 0xFF);  // never the fill byte
        written[a + i] = p[i];
      }
      ASSERT_LE(image.length(), 64);
      for (int32_t addr = 990; addr < 1160; ++addr) {
        const auto it = written.find(addr);
        ASSERT_EQ(image.byteAt(addr), it == written.end() ? 0xFF : it->second) << addr;
      }
    }
  }
}

}  // namespace
