/*
 * Cuts a processor's update short, either by losing the radio or by a refused frame or check-sum,
 * and checks that the record of unfinished processors then names it. A separate SeqRunner against
 * a radio started from the first radio's dump must then ask for an update, finish, run that
 * processor's update exactly once with a good check-sum, and leave all flash equal to the carried
 * firmware and the record empty. Two more tests write a processor into the record directly and
 * check how the next run's question and time estimate change.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "sequencer/UnfinishedProcessors.h"
#include "update/UpdateFixture.h"

using ::testing::ElementsAre;

namespace {

// A processor cut short after the block that holds its version went out:
// the radio then reports the carried version for it.
struct CutShortCase {
  const char* name;
  Processor target;
  bool othersWritten;  // every other processor already holds the carried firmware
  // Simulator flags that make the run fail on this processor.
  QStringList fault;
};

void PrintTo(const CutShortCase& c, std::ostream* os) { *os << c.name; }

class CutShortTest : public UpdateFixture, public ::testing::WithParamInterface<CutShortCase> {
 protected:
  // Reads the same record file in portDir_ that the sequencer uses.
  UnfinishedProcessors Record() const {
    return UnfinishedProcessors({SeqRunner::RecordFile(portDir_.path()), {}}, {});
  }
};

TEST_P(CutShortTest, IsWrittenAgainByTheNextRunWhateverItReports) {
  const CutShortCase& c = GetParam();
  // With othersWritten false, no --load options are given, so every processor keeps whatever the
  // simulator starts it with.
  const QStringList start = c.othersWritten ? firmware().LoadOptions({c.target}) : QStringList();
  ASSERT_TRUE(radio_.start(start + c.fault));
  runner_.Run(true);
  ASSERT_FALSE(runner_.EventLog().empty());
  EXPECT_EQ(runner_.EventLog().back().event, Event::WriteFailed);
  EXPECT_EQ(runner_.EventLog().back().target, c.target);
  ASSERT_TRUE(radio_.stop());
  // After the failure, the record must name the processor that was cut short.
  EXPECT_TRUE(Record().contains(c.target));

  // The same radio, as the failed run left it, with the next run of the
  // program: a sequencer of its own that shares only the record.
  SimRadio again(portDir_.path(), kPort);
  ASSERT_TRUE(again.start(radio_.LoadsFromDump()));
  // Built after the record was written, so it reads the record at start-up like a fresh program.
  SeqRunner nextRun(portDir_.path(), kPort);
  ASSERT_TRUE(nextRun.SettleIdle());
  const std::vector<Event> events = nextRun.Run(true);
  ASSERT_FALSE(events.empty());
  // The run must ask for an update even where the radio reports the carried version for the
  // cut-short processor.
  EXPECT_EQ(events.front(), Event::ConfirmUpdate);
  EXPECT_EQ(events.back(), Event::Finished);
  ASSERT_TRUE(again.stop());

  EXPECT_EQ(again.TargetStat(FirmwareSet::SimName(c.target), "runs"), 1);
  // The processor's update runs once and its check-sum is accepted once.
  EXPECT_EQ(again.TargetStat(FirmwareSet::SimName(c.target), "checksum_ok"), 1);
  for (const Processor p : kProcessors) {
    EXPECT_EQ(firmware().CompareFlash(again.DumpDir(), p), "") << p;
    // The successful run clears every processor from the record.
    EXPECT_FALSE(Record().contains(p)) << p;
  }
}

// With the others loaded, only the named processor differs. In IfDspChecksumRefused that is the IF
// DSP, so the check-sum refused is the IF DSP's.
const CutShortCase kCutShort[] = {
    {"MainCpuRadioLost", Processor::MainCpu, true, {"--vanish-at", "main:74", "--no-return"}},
    {"SubCpuFrameRefused", Processor::SubCpu, true, {"--nak-frame", "sub:90"}},
    {"DvDspFrameRefused", Processor::DvDsp, true, {"--nak-frame", "dvdsp:2"}},
    {"DvDspRadioLost", Processor::DvDsp, true, {"--vanish-at", "dvdsp:3", "--no-return"}},
    {"IfDspChecksumRefused", Processor::IfDsp, true, {"--wrong-checksum"}},
};

INSTANTIATE_TEST_SUITE_P(Resume, CutShortTest, ::testing::ValuesIn(kCutShort),
                         [](const auto& info) { return std::string(info.param.name); });

class RecordedProcessorTest : public UpdateFixture {
 protected:
  // The processor is added before nextRun_ is built; a runner created earlier would not see the
  // entry.
  void RecordUnfinished(Processor target) {
    UnfinishedProcessors({SeqRunner::RecordFile(portDir_.path()), {}}, {}).add(target);
    // The record is read when the program starts.
    nextRun_.emplace(portDir_.path(), kPort);
    ASSERT_TRUE(nextRun_->SettleIdle());
  }
  std::optional<SeqRunner> nextRun_;
};

// The radio holds the carried firmware everywhere, yet the recorded SUB CPU is still asked about
// and written alone. The estimate is the SUB CPU's weight only.
TEST_F(RecordedProcessorTest, MakesAnUpToDateRadioAskForAnUpdate) {
  RecordUnfinished(Processor::SubCpu);
  ASSERT_TRUE(radio_.start(firmware().LoadOptions()));
  EXPECT_THAT(nextRun_->Run(true),
              ElementsAre(Event::ConfirmUpdate, Event::WritingSubCpu, Event::Finished));
  EXPECT_EQ(nextRun_->sequencer().totalSeconds(),
            findTarget(Processor::SubCpu)->timeWeightSeconds);
  ASSERT_TRUE(radio_.stop());
  EXPECT_EQ(radio_.TargetStat("sub", "runs"), 1);
  EXPECT_EQ(radio_.TargetStat("main", "runs"), 0);
}

// A newer DV DSP alone would bring the downgrade question. The recorded SUB CPU turns it into an
// update, and the estimate adds both weights.
TEST_F(RecordedProcessorTest, TurnsADowngradeIntoAnUpdate) {
  RecordUnfinished(Processor::SubCpu);
  ASSERT_TRUE(radio_.start(firmware().LoadOptions() << "--newer" << "dvdsp"));
  EXPECT_THAT(nextRun_->Run(false), ElementsAre(Event::ConfirmUpdate));
  EXPECT_EQ(nextRun_->sequencer().totalSeconds(),
            findTarget(Processor::SubCpu)->timeWeightSeconds +
                findTarget(Processor::DvDsp)->timeWeightSeconds);
}

}  // namespace
