#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "sequencer/EmbeddedFirmware.h"
#include "sequencer/TargetVersion.h"

namespace {

using Block = std::array<uint8_t, kVersionBlockSize>;

std::string EmbeddedVersion(int32_t target) {
  const TargetInfo& t = *findTarget(target);
  std::unique_ptr<MemoryImage> loader, firmware;
  EXPECT_TRUE(loadTargetImages(t, loader, firmware));
  uint8_t text[kMaxVersionLength];
  const int32_t n = readImageVersion(*firmware, t, text);
  return std::string(text, text + n);
}

void Put(Block& block, int32_t offset, const std::string& text) {
  std::memcpy(block.data() + offset, text.data(), text.size());
}

// What a radio carrying exactly the embedded firmware reports.
Block MatchingBlock() {
  Block block;
  for (int32_t target : {1, 2, 3, 5}) Put(block, findTarget(target)->blockOffset, EmbeddedVersion(target));
  // The DV DSP reports "c0 c1 c2 c3 c4 c5 c6 c7" for its text
  // "c1.c2c3-c4c5c6c7", held as big-endian UTF-16.
  const std::string dv = EmbeddedVersion(4);
  EXPECT_EQ(dv.size(), 18u);
  EXPECT_EQ(dv[3], '.');
  EXPECT_EQ(dv[9], '-');
  Put(block, 28, std::string{'0', dv[1], dv[5], dv[7], dv[11], dv[13], dv[15], dv[17]});
  return block;
}

struct CompareCase {
  const char* name;
  int32_t target;
  std::vector<std::pair<int32_t, std::string>> changes;  // block offset, text
  uint8_t regionBefore;
  int32_t result;
  uint8_t regionAfter;
  bool malformed;
};

int32_t Delta(char reported, char carried) { return int32_t{uint8_t(reported)} - uint8_t(carried); }

TEST(TargetVersionTest, CompareTargetCases) {
  const std::string main = EmbeddedVersion(1), sub = EmbeddedVersion(3);
  const std::string controller = EmbeddedVersion(2), ifDsp = EmbeddedVersion(5);
  ASSERT_EQ(main[5], 'E');
  ASSERT_EQ(sub[5], 'E');
  const CompareCase cases[] = {
      {"MAIN equal", 1, {}, 1, 0, 0, false},
      {"CONTROLLER equal", 2, {}, 0, 0, 0, false},
      {"SUB equal", 3, {}, 1, 0, 0, false},
      {"DV equal", 4, {}, 0, 0, 0, false},
      {"IF equal", 5, {}, 0, 0, 0, false},
      {"MAIN placeholder", 1, {{0, "X.XX-EXX"}}, 1, -1, 0, false},
      {"MAIN older", 1, {{3, "0"}}, 0, Delta('0', main[3]), 0, false},
      {"MAIN newer", 1, {{0, "9"}}, 0, Delta('9', main[0]), 0, false},
      {"MAIN letter A", 1, {{5, "A"}}, 1, Delta('A', 'E'), 0, false},
      {"MAIN letter J", 1, {{5, "J"}}, 0, Delta('J', 'E'), 1, false},
      {"MAIN letter X", 1, {{5, "X"}}, 0, -1, 0, true},
      {"MAIN lower-case letter", 1, {{5, "e"}}, 0, -1, 0, true},
      {"MAIN '#' beside a good letter", 1, {{7, "#"}}, 0, -1, 0, true},
      {"CONTROLLER placeholder", 2, {{16, "X.XX-XXX"}}, 0, -1, 0, false},
      {"CONTROLLER older", 2, {{16, "0"}}, 0, Delta('0', controller[0]), 0, false},
      {"CONTROLLER newer", 2, {{23, "z"}}, 0, Delta('z', controller[7]), 0, false},
      {"CONTROLLER has no region letter", 2, {{21, "Q"}}, 1, Delta('Q', controller[5]), 1, false},
      {"SUB letter J: not compared", 3, {{13, "J"}, {8, "0"}}, 0, 0, 1, false},
      {"SUB letter X, MAIN not blank", 3, {{13, "X"}}, 1, Delta('X', 'E'), 0, false},
      {"SUB letter X, MAIN blank: flag kept", 3, {{13, "X"}, {6, "X"}}, 1, 0, 1, false},
      {"SUB placeholder beside MAIN placeholder", 3, {{0, "X.XX-EXX"}, {8, "X.XX-XXX"}}, 0, -1, 0, false},
      {"SUB letter Q", 3, {{13, "Q"}}, 0, -1, 0, true},
      {"SUB with '#'", 3, {{9, "#"}}, 0, -1, 0, true},
      {"SUB older", 3, {{11, "0"}}, 0, Delta('0', sub[3]), 0, false},
      {"DV placeholder", 4, {{28, "        "}}, 0, -1, 0, false},
      {"DV first character unused", 4, {{28, "7"}}, 0, 0, 0, false},
      {"DV newer", 4, {{29, "9"}}, 0, Delta('9', EmbeddedVersion(4)[1]), 0, false},
      {"DV with a control character", 4, {{35, "\t"}}, 0, -1, 0, true},
      {"IF placeholder", 5, {{24, "    "}}, 0, -1, 0, false},
      {"IF older", 5, {{24, "0"}}, 0, Delta('0', ifDsp[0]), 0, false},
      {"IF with '_'", 5, {{27, "_"}}, 0, -1, 0, true},
      {"unknown target", 6, {{0, "########"}}, 1, 0, 1, false},
      {"no target", 0, {}, 0, 0, 0, false},
  };
  const Block matching = MatchingBlock();
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.name);
    Block block = matching;
    for (const auto& [offset, text] : c.changes) Put(block, offset, text);
    uint8_t region = c.regionBefore;
    bool malformed = false;
    EXPECT_EQ(compareTarget(block, c.target, region, malformed), c.result);
    EXPECT_EQ(region, c.regionAfter);
    EXPECT_EQ(malformed, c.malformed);
  }
}

// The DV DSP's 8 characters against the UTF-16 text "1.00-0001".
TEST(TargetVersionTest, DvDspComparesAsUtf16) {
  const TargetInfo& dv = *findTarget(4);
  MemoryImage image(dv.imageCapacity);
  const uint8_t text[18] = {0, '1', 0, '.', 0, '0', 0, '0', 0, '-', 0, '0', 0, '0', 0, '0', 0, '1'};
  std::memcpy(image.reserve(dv.versionLocation, 18), text, 18);
  struct Case {
    const char* reported;
    int32_t result;
  } const cases[] = {{"01000001", 0}, {"91000001", 0}, {"01000002", 1}, {"00900001", -1}, {"02000001", 1}};
  for (const Case& c : cases) {
    Block block{};
    std::memset(block.data(), '0', block.size());
    block[5] = block[13] = 'E';
    Put(block, 28, c.reported);
    uint8_t region = 0;
    bool malformed = false;
    EXPECT_EQ(compareTarget(block, 4, region, malformed, image), c.result) << c.reported;
    EXPECT_FALSE(malformed);
  }
}

// The CONTROLLER CPU's version pointer holds a processor address; one that
// leads outside the image finds only fill bytes.
TEST(TargetVersionTest, VersionPointerOutsideTheImageReadsFill) {
  const TargetInfo& controller = *findTarget(2);
  struct Case {
    uint32_t pointer;
    std::string expected;
  } const cases[] = {
      {0x08000100, "1.23-456"},
      {0x08000104, std::string("-456") + std::string(4, '\xFF')},  // runs off the text
      {0x07FFFFFF, std::string(8, '\xFF')},                          // below the base
      {0xFFFFFFFF, std::string(8, '\xFF')},
      {0x080BFFFC, std::string(8, '\xFF')},  // last bytes of the capacity
      {0x00000000, std::string(8, '\xFF')},
  };
  for (const Case& c : cases) {
    MemoryImage image(controller.imageCapacity);
    std::memcpy(image.reserve(0x100, 8), "1.23-456", 8);
    uint8_t* p = image.reserve(controller.versionLocation, 4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(c.pointer >> (8 * i));
    uint8_t out[kMaxVersionLength];
    ASSERT_EQ(readImageVersion(image, controller, out), 8);
    EXPECT_EQ(std::string(out, out + 8), c.expected) << std::hex << c.pointer;
  }
}

// Any 36 bytes: the answer is -1, 0 or a byte difference; a malformed
// answer is -1; only targets 1 and 3 touch the region flag, and only to 0
// or 1. Half the blocks are built from version characters so that many
// reach the byte comparison. Sanitizer builds catch any read outside.
TEST(TargetVersionTest, ArbitraryBlocksGiveBoundedAnswers) {
  std::unique_ptr<MemoryImage> images[kLastTarget + 1];
  for (int32_t target = kFirstTarget; target <= kLastTarget; ++target) {
    std::unique_ptr<MemoryImage> loader;
    ASSERT_TRUE(loadTargetImages(*findTarget(target), loader, images[target]));
  }
  const char pool[] = "AEJX0123456789.- #aQ";
  std::mt19937 rng(36);
  int compared = 0;
  for (int round = 0; round < 4000; ++round) {
    Block block;
    for (uint8_t& b : block) {
      b = round % 2 ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(pool[rng() % (sizeof pool - 1)]);
    }
    for (int32_t target = kFirstTarget; target <= kLastTarget; ++target) {
      const uint8_t regionBefore = static_cast<uint8_t>(rng() % 3);
      uint8_t region = regionBefore;
      bool malformed = false;
      const int32_t r = compareTarget(block, target, region, malformed, *images[target]);
      ASSERT_GE(r, -255);
      ASSERT_LE(r, 255);
      if (malformed) {
        ASSERT_EQ(r, -1);
      }
      if (target == 1 || target == 3) {
        ASSERT_TRUE(region == regionBefore || region <= 1);
      } else {
        ASSERT_EQ(region, regionBefore);
      }
      compared += !malformed && r != -1 && r != 0;
    }
  }
  EXPECT_GT(compared, 0);  // the sweep did reach the byte comparison
}

}  // namespace
