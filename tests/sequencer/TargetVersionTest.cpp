/*
 * Tests how a reported version block is compared with the version text in each target's firmware
 * image. compareTarget gives 0 when the two are equal or not compared and -1 for a placeholder or
 * malformed text. For the single-character changes here, it otherwise gives the reported byte
 * minus the carried byte. For the MAIN and SUB CPUs it may also set the region flag. The tests
 * build a block that matches the carried firmware and then alter it at known offsets. They also
 * check DV DSP UTF-16 text, the CONTROLLER CPU's version pointer and random blocks.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "sequencer/EmbeddedFirmware.h"
#include "sequencer/TargetVersion.h"

namespace {

using Block = std::array<uint8_t, kVersionBlockSize>;

// Returns as many bytes as readImageVersion reports, which for the DV DSP is 18 bytes of UTF-16.
std::string EmbeddedVersion(Processor target) {
  const TargetInfo& t = *findTarget(target);
  std::unique_ptr<MemoryImage> loader, firmware;
  EXPECT_TRUE(loadTargetImages(t, loader, firmware));
  uint8_t text[kMaxVersionLength];
  const int32_t n = readImageVersion(*firmware, t, text);
  return std::string(text, text + n);
}

// Copies only the text's bytes, with no terminating zero, so the rest of the block keeps its
// contents.
void Put(Block& block, int32_t offset, const std::string& text) {
  std::memcpy(block.data() + offset, text.data(), text.size());
}

// What a radio carrying exactly the embedded firmware reports.
Block MatchingBlock() {
  Block block;
  for (Processor p : {Processor::MainCpu, Processor::ControllerCpu, Processor::SubCpu, Processor::IfDsp}) {
    Put(block, findTarget(p)->blockOffset, EmbeddedVersion(p));
  }
  // The DV DSP reports "c0 c1 c2 c3 c4 c5 c6 c7" for its text
  // "c1.c2c3-c4c5c6c7", held as big-endian UTF-16.
  const std::string dv = EmbeddedVersion(Processor::DvDsp);
  EXPECT_EQ(dv.size(), 18u);
  EXPECT_EQ(dv[3], '.');
  EXPECT_EQ(dv[9], '-');
  // Characters sit at the odd bytes of the UTF-16 text. Positions 1, 5, 7, 11, 13, 15 and 17 hold
  // the seven digits, skipping the '.' at 3 and the '-' at 9. The unused first reported character
  // is set to '0'.
  Put(block, 28, std::string{'0', dv[1], dv[5], dv[7], dv[11], dv[13], dv[15], dv[17]});
  return block;
}

struct CompareCase {
  const char* name;
  Processor target;
  std::vector<std::pair<int32_t, std::string>> changes;  // block offset, text
  uint8_t regionBefore;
  int32_t result;
  uint8_t regionAfter;
  bool malformed;
};

// Bytes are taken unsigned, for example Delta('J', 'E') = 74 − 69 = 5.
int32_t Delta(char reported, char carried) { return int32_t{uint8_t(reported)} - uint8_t(carried); }

TEST(TargetVersionTest, CompareTargetCases) {
  const std::string main = EmbeddedVersion(Processor::MainCpu);
  const std::string sub = EmbeddedVersion(Processor::SubCpu);
  const std::string controller = EmbeddedVersion(Processor::ControllerCpu);
  const std::string ifDsp = EmbeddedVersion(Processor::IfDsp);
  constexpr Processor kMain = Processor::MainCpu, kController = Processor::ControllerCpu,
                      kSub = Processor::SubCpu, kDv = Processor::DvDsp, kIf = Processor::IfDsp;
  ASSERT_EQ(main[5], 'E');
  ASSERT_EQ(sub[5], 'E');
  // Block offsets, as the changes show: MAIN at 0, SUB at 8, CONTROLLER at 16, IF at 24 and DV at
  // 28. The MAIN and SUB letters sit five bytes in, at 5 and 13. Letter 'A' clears a set region
  // flag and 'J' sets it, while the answer stays the difference from 'E'.
  const CompareCase cases[] = {
      {"MAIN equal", kMain, {}, 1, 0, 0, false},
      {"CONTROLLER equal", kController, {}, 0, 0, 0, false},
      {"SUB equal", kSub, {}, 1, 0, 0, false},
      {"DV equal", kDv, {}, 0, 0, 0, false},
      {"IF equal", kIf, {}, 0, 0, 0, false},
      {"MAIN placeholder", kMain, {{0, "X.XX-EXX"}}, 1, -1, 0, false},
      {"MAIN older", kMain, {{3, "0"}}, 0, Delta('0', main[3]), 0, false},
      {"MAIN newer", kMain, {{0, "9"}}, 0, Delta('9', main[0]), 0, false},
      {"MAIN letter A", kMain, {{5, "A"}}, 1, Delta('A', 'E'), 0, false},
      {"MAIN letter J", kMain, {{5, "J"}}, 0, Delta('J', 'E'), 1, false},
      {"MAIN letter X", kMain, {{5, "X"}}, 0, -1, 0, true},
      {"MAIN lower-case letter", kMain, {{5, "e"}}, 0, -1, 0, true},
      {"MAIN '#' beside a good letter", kMain, {{7, "#"}}, 0, -1, 0, true},
      {"CONTROLLER placeholder", kController, {{16, "X.XX-XXX"}}, 0, -1, 0, false},
      {"CONTROLLER older", kController, {{16, "0"}}, 0, Delta('0', controller[0]), 0, false},
      {"CONTROLLER newer", kController, {{23, "z"}}, 0, Delta('z', controller[7]), 0, false},
      {"CONTROLLER has no region letter", kController, {{21, "Q"}}, 1, Delta('Q', controller[5]), 1, false},
      {"SUB letter J: not compared", kSub, {{13, "J"}, {8, "0"}}, 0, 0, 1, false},
      {"SUB letter X, MAIN not blank", kSub, {{13, "X"}}, 1, Delta('X', 'E'), 0, false},
      {"SUB letter X, MAIN blank: flag kept", kSub, {{13, "X"}, {6, "X"}}, 1, 0, 1, false},
      {"SUB placeholder beside MAIN placeholder", kSub, {{0, "X.XX-EXX"}, {8, "X.XX-XXX"}}, 0, -1, 0, false},
      {"SUB letter Q", kSub, {{13, "Q"}}, 0, -1, 0, true},
      {"SUB with '#'", kSub, {{9, "#"}}, 0, -1, 0, true},
      {"SUB older", kSub, {{11, "0"}}, 0, Delta('0', sub[3]), 0, false},
      {"DV placeholder", kDv, {{28, "        "}}, 0, -1, 0, false},
      {"DV first character unused", kDv, {{28, "7"}}, 0, 0, 0, false},
      {"DV newer", kDv, {{29, "9"}}, 0, Delta('9', EmbeddedVersion(kDv)[1]), 0, false},
      {"DV with a control character", kDv, {{35, "\t"}}, 0, -1, 0, true},
      {"IF placeholder", kIf, {{24, "    "}}, 0, -1, 0, false},
      {"IF older", kIf, {{24, "0"}}, 0, Delta('0', ifDsp[0]), 0, false},
      {"IF with '_'", kIf, {{27, "_"}}, 0, -1, 0, true},
      {"unknown target", Processor{6}, {{0, "########"}}, 1, 0, 1, false},
      {"no target", Processor::None, {}, 0, 0, 0, false},
  };
  const Block matching = MatchingBlock();
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy of the matching block, so one case's changes never reach
    // the next.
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
  const TargetInfo& dv = *findTarget(Processor::DvDsp);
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
    EXPECT_EQ(compareTarget(block, Processor::DvDsp, region, malformed, image), c.result)
        << c.reported;
    EXPECT_FALSE(malformed);
  }
}

// The CONTROLLER CPU's version pointer holds a processor address; one that
// leads outside the image finds only fill bytes.
TEST(TargetVersionTest, VersionPointerOutsideTheImageReadsFill) {
  const TargetInfo& controller = *findTarget(Processor::ControllerCpu);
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
    // The pointer is stored little-endian, so 0x08000100 becomes 00 01 00 08. It leads to image
    // offset 0x100, where the text was placed.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(c.pointer >> (8 * i));
    uint8_t out[kMaxVersionLength];
    ASSERT_EQ(readImageVersion(image, controller, out), 8);
    EXPECT_EQ(std::string(out, out + 8), c.expected) << std::hex << c.pointer;
  }
}

// Any 36 bytes: the answer is -1, 0 or a byte difference; a malformed
// answer is -1; only the MAIN CPU and the SUB CPU touch the region flag,
// and only to 0 or 1. Half the blocks are built from version characters so that many
// reach the byte comparison. Sanitizer builds catch any read outside.
TEST(TargetVersionTest, ArbitraryBlocksGiveBoundedAnswers) {
  std::unique_ptr<MemoryImage> images[kProcessorCount];
  // Each processor's image is loaded once, indexed by processorIndex, and reused in every round.
  for (const Processor p : kProcessors) {
    std::unique_ptr<MemoryImage> loader;
    ASSERT_TRUE(loadTargetImages(*findTarget(p), loader, images[processorIndex(p)]));
  }
  const char pool[] = "AEJX0123456789.- #aQ";
  std::mt19937 rng(36);
  int compared = 0;
  for (int round = 0; round < 4000; ++round) {
    Block block;
    for (uint8_t& b : block) {
      // Odd rounds use random bytes. Even rounds draw only from characters seen in versions,
      // letters and the malformed cases, so many blocks pass the format checks.
      b = round % 2 ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(pool[rng() % (sizeof pool - 1)]);
    }
    for (const Processor p : kProcessors) {
      // Starting values include 2, so a write of 0 or 1 by a target that must leave the flag alone
      // changes it and is caught.
      const uint8_t regionBefore = static_cast<uint8_t>(rng() % 3);
      uint8_t region = regionBefore;
      bool malformed = false;
      const int32_t r = compareTarget(block, p, region, malformed, *images[processorIndex(p)]);
      ASSERT_GE(r, -255);
      ASSERT_LE(r, 255);
      if (malformed) {
        ASSERT_EQ(r, -1);
      }
      if (p == Processor::MainCpu || p == Processor::SubCpu) {
        ASSERT_TRUE(region == regionBefore || region <= 1);
      } else {
        ASSERT_EQ(region, regionBefore);
      }
      // Counts answers from the byte comparison, that is, neither malformed, -1 nor 0.
      compared += !malformed && r != -1 && r != 0;
    }
  }
  EXPECT_GT(compared, 0);  // the sweep did reach the byte comparison
}

}  // namespace
