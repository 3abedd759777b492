#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstring>

#include "sequencer/TargetTable.h"
#include "update/UpdateFixture.h"

using ::testing::ElementsAre;

namespace {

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
  for (const Processor p : kProcessors) {
    EXPECT_EQ(firmware.CompareFlash(dumpDir, p), "") << p;
  }
}

// Blocks of an area that hold anything but 0xFF in the processor's image.
int NonBlankBlocks(const FirmwareSet& firmware, Processor target, int64_t first, int64_t last) {
  const int blockSize = findTarget(target)->blockSize;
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

// The part of each processor's application area that is written apart from
// its boot area, and the application areas of the DSPs.
struct WritePass {
  Processor target;
  int64_t first;
  int64_t last;
};
constexpr WritePass kWritePasses[] = {
    {Processor::MainCpu, 0xF00000, 0xFFBFFF}, {Processor::ControllerCpu, 0x4000, 0xBF7FF},
    {Processor::SubCpu, 0x4000, 0x17FFF},     {Processor::DvDsp, 0x10000, 0x3FFFF},
    {Processor::IfDsp, 0x0, 0x1FFFF},
};

// The frames a blank radio must have seen: the processors with a boot area
// compare it up to its first block that holds anything, rewrite its
// non-blank blocks and write only the non-blank blocks of their pass; the
// DSPs take every block of their area and one check-sum.
void ExpectFramesOfABlankRadio(const FirmwareSet& firmware, const SimRadio& radio) {
  for (const WritePass& pass : kWritePasses) {
    const TargetInfo& info = *findTarget(pass.target);
    const char* name = FirmwareSet::SimName(pass.target);
    const int64_t blocks = (pass.last + 1 - pass.first) / info.blockSize;
    int64_t compares = 0;
    int64_t writes = blocks;
    if (info.hasBootArea()) {
      const int bootBlocks = (info.bootLast + 1 - info.bootFirst) / info.blockSize;
      while (compares < bootBlocks &&
             NonBlankBlocks(firmware, pass.target, info.bootFirst + compares * info.blockSize,
                            info.bootFirst + compares * info.blockSize) == 0) {
        ++compares;
      }
      ASSERT_LT(compares, bootBlocks) << name << ": the test wants a boot area that is not blank";
      ++compares;
      const int passWrites = NonBlankBlocks(firmware, pass.target, pass.first, pass.last);
      ASSERT_LT(passWrites, blocks) << name << ": the test wants blank blocks in the image";
      writes = NonBlankBlocks(firmware, pass.target, info.bootFirst, info.bootLast) + passWrites;
    }
    EXPECT_EQ(radio.TargetStat(name, "compare"), compares) << name;
    EXPECT_EQ(radio.TargetStat(name, "differ"), info.hasBootArea() ? 1 : 0) << name;
    EXPECT_EQ(radio.TargetStat(name, "write"), writes) << name;
    EXPECT_EQ(radio.TargetStat(name, "checksum"), 1) << name;
    EXPECT_EQ(radio.TargetStat(name, "end"), 1) << name;
  }
}

class UpdateTest : public UpdateFixture {};

TEST_F(UpdateTest, BlankRadioIsWrittenWholeAndThenNeedsNothing) {
  ASSERT_TRUE(radio_.start());
  EXPECT_THAT(runner_.Run(true),
              ElementsAre(Event::ConfirmUpdate, Event::WritingMainCpu, Event::ReconnectNeeded,
                          Event::WritingControllerCpu, Event::WritingSubCpu, Event::WritingDvDsp,
                          Event::ReconnectNeeded, Event::WritingIfDsp, Event::Finished));
  EXPECT_EQ(seq().target(), Processor::IfDsp);
  EXPECT_EQ(seq().totalSeconds(), 205 + 154 + 12 + 103 + 43);
  EXPECT_FALSE(seq().isWriting());
  ExpectProgressRuns(runner_.ProgressRuns(), 5);

  // Everything is up to date now: no question, 0x06 and no target.
  EXPECT_THAT(runner_.Run(true), ElementsAre(Event::Finished));
  EXPECT_EQ(seq().target(), Processor::None);

  ASSERT_TRUE(radio_.stop());
  EXPECT_EQ(radio_.Stat("releases"), 2);
  EXPECT_EQ(radio_.Stat("bad_frames"), 0);
  for (const Processor p : kProcessors) {
    EXPECT_EQ(radio_.TargetStat(FirmwareSet::SimName(p), "runs"), 1) << p;
    EXPECT_EQ(radio_.TargetStat(FirmwareSet::SimName(p), "checksum_ok"), 1) << p;
  }
  ExpectFramesOfABlankRadio(firmware(), radio_);
  ExpectFlashIsFirmware(firmware(), radio_.DumpDir());
}

TEST_F(UpdateTest, RadioLostInControllerResumesThereWithoutRewritingMain) {
  ASSERT_TRUE(radio_.start({"--vanish-at", "controller:400"}));
  EXPECT_THAT(runner_.Run(true),
              ElementsAre(Event::ConfirmUpdate, Event::WritingMainCpu, Event::ReconnectNeeded,
                          Event::WritingControllerCpu, Event::WriteFailed));
  EXPECT_EQ(seq().target(), Processor::ControllerCpu);
  EXPECT_FALSE(seq().isWriting());
  ASSERT_TRUE(radio_.stop());

  // The same radio, as the lost one left its flash, found again; started
  // in the first idle step after the failure, before SequencerState::Idle
  // has run.
  ASSERT_TRUE(seq().isIdle());
  SimRadio again(portDir_.path(), kPort);
  ASSERT_TRUE(again.start(radio_.LoadsFromDump()));
  const size_t runsBefore = runner_.ProgressRuns().size();
  EXPECT_THAT(runner_.Run(true),
              ElementsAre(Event::ConfirmUpdate, Event::WritingControllerCpu, Event::WritingSubCpu,
                          Event::WritingDvDsp, Event::ReconnectNeeded, Event::WritingIfDsp,
                          Event::Finished));
  const auto& runs = runner_.ProgressRuns();
  ExpectProgressRuns({runs.begin() + runsBefore, runs.end()}, 4);

  ASSERT_TRUE(again.stop());
  EXPECT_EQ(again.TargetStat("main", "runs"), 0);
  // Its boot area had been written before the loss: compared, not rewritten.
  EXPECT_EQ(again.TargetStat("controller", "compare"), 128);
  EXPECT_EQ(again.TargetStat("controller", "differ"), 0);
  ExpectFlashIsFirmware(firmware(), again.DumpDir());
}

TEST_F(UpdateTest, DifferingBootBlockRewritesTheBootArea) {
  // SUB CPU holds its firmware with one boot block changed, and reports no
  // version, so that it is written.
  const Processor sub = Processor::SubCpu;
  const int blockSize = findTarget(sub)->blockSize;
  std::vector<uint8_t> flash = firmware().Segment(sub);
  int changed = 4;
  while (NonBlankBlocks(firmware(), sub, changed * blockSize, changed * blockSize) == 0) ++changed;
  flash[changed * blockSize + 17] ^= 0x5A;
  std::memcpy(&flash[findTarget(sub)->versionLocation], "X.XX-XXX", 8);
  const QString file = portDir_.filePath("sub-start.bin");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(reinterpret_cast<const char*>(flash.data()), static_cast<qint64>(flash.size()));
  out.close();

  ASSERT_TRUE(radio_.start(firmware().LoadOptions({sub}) << "--load" << ("sub=" + file)));
  EXPECT_THAT(runner_.Run(true),
              ElementsAre(Event::ConfirmUpdate, Event::WritingSubCpu, Event::Finished));
  // Reaching 255 exactly shows the total units dropped by the boot blocks
  // that were never compared.
  ExpectProgressRuns(runner_.ProgressRuns(), 1);

  ASSERT_TRUE(radio_.stop());
  const TargetInfo& info = *findTarget(sub);
  EXPECT_EQ(radio_.TargetStat("sub", "compare"), changed + 1);
  EXPECT_EQ(radio_.TargetStat("sub", "differ"), 1);
  EXPECT_EQ(radio_.TargetStat("sub", "write"),
            NonBlankBlocks(firmware(), sub, info.bootFirst, info.bootLast) +
                NonBlankBlocks(firmware(), sub, 0x4000, info.appLast));
  // The radio waited for the updater after each answered frame; the end
  // frame's answer is followed by its restart.
  EXPECT_EQ(radio_.TargetStat("sub", "frame_waits"), radio_.TargetStat("sub", "compare") +
                                                         radio_.TargetStat("sub", "write") +
                                                         radio_.TargetStat("sub", "checksum"));
  EXPECT_EQ(firmware().CompareFlash(radio_.DumpDir(), sub), "");
  EXPECT_EQ(radio_.TargetStat("main", "runs"), 0);
}

// Between steps the runner pauses as the sequencer asks. A step that moved
// to another state is followed at once by the next, since the new state may
// act at once; the pauses that watch the port are bounded by the
// nearest time-out, and while frames are written they wait for a frame's
// whole echo.
TEST_F(UpdateTest, PausesWatchThePortOnlyWhereInputOrATimeOutEndsTheWait) {
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({Processor::SubCpu})));
  int moved = 0, movedButPaused = 0, watched = 0, frameEchoes = 0, overlong = 0;
  runner_.onTick = [&](SequencerState before, SequencerState after) {
    const platform::InputWait::Pause pause = seq().pauseAfterStep();
    // From the hand-shake to the restart the port is open.
    if (before != after && after >= SequencerState::PrepareSelection && after <= SequencerState::AwaitRestart) {
      ++moved;
      if (pause.awaitedBytes || pause.bound != UpdateSequencer::kNoPause) ++movedButPaused;
    }
    if (!pause.awaitedBytes) return;
    ++watched;
    if (pause.bound <= std::chrono::milliseconds(0) || pause.bound > std::chrono::milliseconds(50)) ++overlong;
    if (after == SequencerState::WriteApplicationBlocks && *pause.awaitedBytes > 1) ++frameEchoes;
  };
  EXPECT_THAT(runner_.Run(true), ElementsAre(Event::ConfirmUpdate, Event::WritingSubCpu, Event::Finished));
  runner_.onTick = nullptr;
  ASSERT_TRUE(radio_.stop());
  EXPECT_GT(moved, 0);
  EXPECT_EQ(movedButPaused, 0);
  EXPECT_EQ(overlong, 0);
  EXPECT_GT(frameEchoes, 0);
  EXPECT_GT(watched, frameEchoes);
  ExpectFlashIsFirmware(firmware(), radio_.DumpDir());
}

}  // namespace
