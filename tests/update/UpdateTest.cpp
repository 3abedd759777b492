#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstring>

#include "sequencer/TargetTable.h"
#include "update/UpdateFixture.h"

using ::testing::ElementsAre;

namespace {

constexpr int kController = 2;
constexpr int kSub = 3;

// Each target run shows 0 first, never goes back, and ends at 255.
void ExpectProgressRuns(const std::vector<std::vector<int>>& runs, size_t count) {
  ASSERT_EQ(runs.size(), count);
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::vector<int>& run = runs[i];
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(run.front(), 0) << "run " << i;
    EXPECT_EQ(std::adjacent_find(run.begin(), run.end(), std::greater<int>()), run.end())
        << "progress went back in run " << i;
    EXPECT_EQ(*std::max_element(run.begin(), run.end()), 255) << "run " << i;
    EXPECT_EQ(run.back(), 255) << "run " << i;
  }
}

void ExpectFlashIsFirmware(const FirmwareSet& firmware, const QString& dumpDir) {
  for (int t = kFirstTarget; t <= kLastTarget; ++t) {
    EXPECT_EQ(firmware.CompareFlash(dumpDir, t), "") << "target " << t;
  }
}

// Blocks of an area that hold anything but 0xFF in the target's image.
int NonBlankBlocks(const FirmwareSet& firmware, int target, int64_t first, int64_t last) {
  const int blockSize = FindTarget(target)->blockSize;
  int count = 0;
  for (int64_t block = first; block <= last; block += blockSize) {
    for (int64_t a = block; a < block + blockSize; ++a) {
      if (firmware.ImageByte(target, a) != 0xFF) {
        ++count;
        break;
      }
    }
  }
  return count;
}

// --load options that start every processor from a simulator's dump.
QStringList LoadsFromDump(const QString& dumpDir) {
  QStringList options;
  for (int t = kFirstTarget; t <= kLastTarget; ++t) {
    options << "--load" << QString("%1=%2/%1.bin").arg(FirmwareSet::SimName(t), dumpDir);
  }
  return options;
}

class UpdateTest : public UpdateFixture {};

TEST_F(UpdateTest, BlankRadioIsWrittenWholeAndThenNeedsNothing) {
  ASSERT_TRUE(radio_.Start());
  EXPECT_THAT(runner_.Run(true), ElementsAre(22, 17, 24, 18, 19, 20, 24, 21, 25));
  EXPECT_EQ(seq().GetTarget(), 5);
  EXPECT_EQ(seq().GetTotalSeconds(), 205 + 154 + 12 + 103 + 43);
  EXPECT_FALSE(seq().IsWriting());
  ExpectProgressRuns(runner_.ProgressRuns(), 5);

  // Everything is up to date now: no question, 0x06 and target 0.
  EXPECT_THAT(runner_.Run(true), ElementsAre(25));
  EXPECT_EQ(seq().GetTarget(), 0);

  ASSERT_TRUE(radio_.Stop());
  EXPECT_EQ(radio_.Stat("releases"), 2);
  EXPECT_EQ(radio_.Stat("bad_frames"), 0);
  for (int t = kFirstTarget; t <= kLastTarget; ++t) {
    EXPECT_EQ(radio_.TargetStat(FirmwareSet::SimName(t), "runs"), 1) << t;
    EXPECT_EQ(radio_.TargetStat(FirmwareSet::SimName(t), "checksum_ok"), 1) << t;
  }
  ExpectFlashIsFirmware(firmware(), radio_.DumpDir());
}

TEST_F(UpdateTest, RadioLostInControllerResumesThereWithoutRewritingMain) {
  ASSERT_TRUE(radio_.Start({"--vanish-at", "controller:400"}));
  EXPECT_THAT(runner_.Run(true), ElementsAre(22, 17, 24, 18, 9));
  EXPECT_EQ(seq().GetTarget(), kController);
  EXPECT_FALSE(seq().IsWriting());
  ASSERT_TRUE(radio_.Stop());

  // The same radio, as the lost one left its flash, found again; started
  // in the first idle step after the failure, before state 4 has run.
  ASSERT_TRUE(seq().IsIdle());
  SimRadio again(portDir_.path(), kPort);
  ASSERT_TRUE(again.Start(LoadsFromDump(radio_.DumpDir())));
  const size_t runsBefore = runner_.ProgressRuns().size();
  EXPECT_THAT(runner_.Run(true), ElementsAre(22, 18, 19, 20, 24, 21, 25));
  const auto& runs = runner_.ProgressRuns();
  ExpectProgressRuns({runs.begin() + runsBefore, runs.end()}, 4);

  ASSERT_TRUE(again.Stop());
  EXPECT_EQ(again.TargetStat("main", "runs"), 0);
  // Its boot area had been written before the loss: compared, not rewritten.
  EXPECT_EQ(again.TargetStat("controller", "compare"), 128);
  EXPECT_EQ(again.TargetStat("controller", "differ"), 0);
  ExpectFlashIsFirmware(firmware(), again.DumpDir());
}

TEST_F(UpdateTest, DifferingBootBlockRewritesTheBootArea) {
  // SUB CPU holds its firmware with one boot block changed, and reports no
  // version, so that it is written.
  const int blockSize = FindTarget(kSub)->blockSize;
  std::vector<uint8_t> flash = firmware().Segment(kSub);
  int changed = 4;
  while (NonBlankBlocks(firmware(), kSub, changed * blockSize, changed * blockSize) == 0) ++changed;
  flash[changed * blockSize + 17] ^= 0x5A;
  std::memcpy(&flash[FindTarget(kSub)->versionLocation], "X.XX-XXX", 8);
  const QString file = portDir_.filePath("sub-start.bin");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(reinterpret_cast<const char*>(flash.data()), static_cast<qint64>(flash.size()));
  out.close();

  ASSERT_TRUE(radio_.Start(firmware().LoadOptions({kSub}) << "--load" << ("sub=" + file)));
  EXPECT_THAT(runner_.Run(true), ElementsAre(22, 19, 25));
  // Reaching 255 exactly shows the total units dropped by the boot blocks
  // that were never compared.
  ExpectProgressRuns(runner_.ProgressRuns(), 1);

  ASSERT_TRUE(radio_.Stop());
  const TargetInfo& sub = *FindTarget(kSub);
  EXPECT_EQ(radio_.TargetStat("sub", "compare"), changed + 1);
  EXPECT_EQ(radio_.TargetStat("sub", "differ"), 1);
  EXPECT_EQ(radio_.TargetStat("sub", "write"),
            NonBlankBlocks(firmware(), kSub, sub.bootFirst, sub.bootLast) +
                NonBlankBlocks(firmware(), kSub, 0x4000, sub.appLast));
  EXPECT_EQ(firmware().CompareFlash(radio_.DumpDir(), kSub), "");
  EXPECT_EQ(radio_.TargetStat("main", "runs"), 0);
}

}  // namespace
