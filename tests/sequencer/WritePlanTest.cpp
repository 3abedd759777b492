#include <gtest/gtest.h>

#include <ostream>

#include "sequencer/MemoryImage.h"
#include "sequencer/WritePlan.h"

void PrintTo(const BlockRange& r, std::ostream* os) {
  *os << std::hex << std::showbase << r.first << ".." << r.last;
}

namespace {

// What one processor's run sends for an image that holds one byte at the
// start of the boot area and one at each end of the application pass.
struct PlanCase {
  const char* name;
  Processor target;
  bool writesBootArea;
  BlockRange bootArea;
  BlockRange pass;
  int32_t passBlocks;
  int32_t totalUnits;  // loader + setup + boot compares + non-blank writes
                       // (DSPs: setup + every block + check-sum)
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

const PlanCase kPlans[] = {
    {"MainCpu", Processor::MainCpu,
     true, {0xFFC000, 0xFFFFFF}, {0xF00000, 0xFFBFFF}, 4032, 5 + 48 + 64 + 1 + 2},
    {"ControllerCpu", Processor::ControllerCpu,
     true, {0x0, 0x3FFF}, {0x4000, 0xBF7FF}, 6000, 8 + 162 + 128 + 1 + 2},
    {"SubCpu", Processor::SubCpu,
     true, {0x0, 0x3FFF}, {0x4000, 0x17FFF}, 320, 1 + 2 + 64 + 1 + 2},
    {"DvDsp", Processor::DvDsp,
     false, {0, 0}, {0x10000, 0x3FFFF}, 768, 0 + 12 + 768 + 1},
    {"IfDsp", Processor::IfDsp,
     false, {0, 0}, {0x0, 0x1FFFF}, 512, 0 + 0 + 512 + 1},
};

class WritePlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(WritePlanTest, PassesAndUnitsOfEachProcessor) {
  const PlanCase& c = GetParam();
  const TargetInfo& target = *findTarget(c.target);
  EXPECT_EQ(writesBootArea(target), c.writesBootArea);
  EXPECT_EQ(bootArea(target), c.bootArea);
  EXPECT_EQ(applicationPass(target), c.pass);

  MemoryImage image(target.imageCapacity);
  const int32_t marked[] = {c.pass.first, c.pass.last, c.bootArea.first};
  for (const int32_t a : marked) *image.reserve(a, 1) = 0x00;
  EXPECT_EQ(countBlocks(image, target, c.pass, Blocks::All), c.passBlocks);
  EXPECT_EQ(countBlocks(image, target, c.pass, Blocks::NonBlank), 2);
  EXPECT_EQ(computeTotalUnits(image, target), c.totalUnits);
}

INSTANTIATE_TEST_SUITE_P(Processors, WritePlanTest, ::testing::ValuesIn(kPlans),
                         [](const auto& info) { return std::string(info.param.name); });

// A block counts as non-blank for any byte in it that is not 0xFF, and a
// range counts every block that starts in it.
TEST(WritePlan, CountsBlocksThatStartInTheRange) {
  const TargetInfo& sub = *findTarget(Processor::SubCpu);
  MemoryImage image(sub.imageCapacity);
  *image.reserve(0x4000 + 255, 1) = 0xFE;  // last byte of the first block
  EXPECT_EQ(countBlocks(image, sub, {0x4000, 0x40FF}, Blocks::All), 1);
  EXPECT_EQ(countBlocks(image, sub, {0x4000, 0x4100}, Blocks::All), 2);
  EXPECT_EQ(countBlocks(image, sub, {0x4000, 0x4100}, Blocks::NonBlank), 1);
  EXPECT_EQ(countBlocks(image, sub, {0x4100, 0x41FF}, Blocks::NonBlank), 0);
}

}  // namespace
