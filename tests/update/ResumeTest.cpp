#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "sequencer/UnfinishedProcessors.h"
#include "update/UpdateFixture.h"

using ::testing::ElementsAre;

namespace {

constexpr int kSub = 3;

// A processor cut short after the block that holds its version went out:
// the radio then reports the carried version for it.
struct CutShortCase {
  const char* name;
  int target;
  bool othersWritten;  // every other processor already holds the carried firmware
  QStringList fault;
};

void PrintTo(const CutShortCase& c, std::ostream* os) { *os << c.name; }

class CutShortTest : public UpdateFixture, public ::testing::WithParamInterface<CutShortCase> {
 protected:
  UnfinishedProcessors Record() const {
    return UnfinishedProcessors(SeqRunner::RecordFile(portDir_.path()), {});
  }
};

TEST_P(CutShortTest, IsWrittenAgainByTheNextRunWhateverItReports) {
  const CutShortCase& c = GetParam();
  const QStringList start = c.othersWritten ? firmware().LoadOptions({c.target}) : QStringList();
  ASSERT_TRUE(radio_.start(start + c.fault));
  runner_.Run(true);
  ASSERT_FALSE(runner_.EventLog().empty());
  EXPECT_EQ(runner_.EventLog().back().event, UpdateSequencer::kEvWriteFailed);
  EXPECT_EQ(runner_.EventLog().back().target, c.target);
  ASSERT_TRUE(radio_.stop());
  EXPECT_TRUE(Record().contains(c.target));

  // The same radio, as the failed run left it, with the next run of the
  // program: a sequencer of its own that shares only the record.
  SimRadio again(portDir_.path(), kPort);
  ASSERT_TRUE(again.start(radio_.LoadsFromDump()));
  SeqRunner nextRun(portDir_.path(), kPort);
  ASSERT_TRUE(nextRun.SettleIdle());
  const std::vector<int> events = nextRun.Run(true);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), UpdateSequencer::kEvConfirmUpdate);
  EXPECT_EQ(events.back(), UpdateSequencer::kEvFinished);
  ASSERT_TRUE(again.stop());

  EXPECT_EQ(again.TargetStat(FirmwareSet::SimName(c.target), "runs"), 1);
  EXPECT_EQ(again.TargetStat(FirmwareSet::SimName(c.target), "checksum_ok"), 1);
  for (int t = kFirstTarget; t <= kLastTarget; ++t) {
    EXPECT_EQ(firmware().CompareFlash(again.DumpDir(), t), "") << "target " << t;
    EXPECT_FALSE(Record().contains(t)) << "target " << t;
  }
}

const CutShortCase kCutShort[] = {
    {"MainCpuRadioLost", 1, true, {"--vanish-at", "main:74", "--no-return"}},
    {"SubCpuFrameRefused", 3, true, {"--nak-frame", "sub:90"}},
    {"DvDspFrameRefused", 4, true, {"--nak-frame", "dvdsp:2"}},
    {"DvDspRadioLost", 4, true, {"--vanish-at", "dvdsp:3", "--no-return"}},
    {"IfDspChecksumRefused", 5, true, {"--wrong-checksum"}},
};

INSTANTIATE_TEST_SUITE_P(Resume, CutShortTest, ::testing::ValuesIn(kCutShort),
                         [](const auto& info) { return std::string(info.param.name); });

class RecordedProcessorTest : public UpdateFixture {
 protected:
  void RecordUnfinished(int target) {
    UnfinishedProcessors(SeqRunner::RecordFile(portDir_.path()), {}).add(target);
    // The record is read when the program starts.
    nextRun_.emplace(portDir_.path(), kPort);
    ASSERT_TRUE(nextRun_->SettleIdle());
  }
  std::optional<SeqRunner> nextRun_;
};

TEST_F(RecordedProcessorTest, MakesAnUpToDateRadioAskForAnUpdate) {
  RecordUnfinished(kSub);
  ASSERT_TRUE(radio_.start(firmware().LoadOptions()));
  EXPECT_THAT(nextRun_->Run(true), ElementsAre(22, 19, 25));
  EXPECT_EQ(nextRun_->sequencer().getTotalSeconds(), findTarget(kSub)->timeWeightSeconds);
  ASSERT_TRUE(radio_.stop());
  EXPECT_EQ(radio_.TargetStat("sub", "runs"), 1);
  EXPECT_EQ(radio_.TargetStat("main", "runs"), 0);
}

TEST_F(RecordedProcessorTest, TurnsADowngradeIntoAnUpdate) {
  RecordUnfinished(kSub);
  ASSERT_TRUE(radio_.start(firmware().LoadOptions() << "--newer" << "dvdsp"));
  EXPECT_THAT(nextRun_->Run(false), ElementsAre(22));
  EXPECT_EQ(nextRun_->sequencer().getTotalSeconds(),
            findTarget(kSub)->timeWeightSeconds + findTarget(4)->timeWeightSeconds);
}

}  // namespace
