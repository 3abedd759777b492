/*
 * Drives the sequencer against the in-process simulated radio through a table of boot-loader
 * faults. Each run must stop on the expected event, state and processor, keep a failure line, and
 * then settle back to idle with the port closed. Further tests check three more things: a radio
 * for region J is refused and released; a set of version differences leads to the update or the
 * downgrade question with a given time estimate; and the DSPs send their check-sum among their
 * frames. Each test puts a radio on the line with StartRadio before calling runner_.Run. The
 * parameterised suites name their cases by the name field.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <system_error>

#include "update/InProcessFixture.h"

using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

// One way for an update to fail, as the simulated radio's boot loader
// produces it.
struct FailureCase {
  // Serves as the gtest case name through the INSTANTIATE lambda and as the printed parameter
  // through PrintTo, so it must be unique within kFailures and hold only letters, digits and
  // underscores.
  const char* name;
  bool radio;              // a radio is at the port at all
  // When set, the test puts firmware().LoadOptions() in front of options, so only a fault such as
  // "--older" makes a processor need writing.
  bool loadFirmware;       // it starts up to date
  QStringList options;     // its faults
  QStringList swapped;     // if set: after the update question another radio
                           // with these options answers the confirmation
  Event event;
  // Checked against the last event record only. The state the sequencer settles into afterwards is
  // always checked as Idle.
  SequencerState state;
  // Processor::None where the run fails before any processor is chosen, as with the port and
  // version-reading cases.
  Processor target;
  // Matched with StartsWith, so a prefix is enough. NoAnswerToLoaderLength, for example, ends its
  // text at "0x".
  const char* line;  // the failure record's line, or its start
};

// Lets gtest print a parameter by its name alone instead of dumping the struct's bytes in failure
// messages.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTest : public InProcessFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, EndsIdleWithTheEventAndThePortClosed) {
  const FailureCase& c = GetParam();
  QStringList options = c.options;
  // The load options come first, so the case's own options follow them on the simulator's command
  // line.
  if (c.loadFirmware) options = firmware().LoadOptions() + options;
  if (c.radio) {
    StartRadio(options);
  } else {
    // With no radio, every open fails with ENOENT. That error's text is what the NoRadio line ends
    // with.
    line_.refuseOpens(std::make_error_code(std::errc::no_such_file_or_directory));
  }
  // A swapped case runs in two parts. Run(false) stops at the update question, then a new radio
  // replaces the first, so the confirmation meets a different radio.
  if (!c.swapped.isEmpty()) {
    ASSERT_THAT(runner_.Run(false), ElementsAre(Event::ConfirmUpdate));
    StartRadio(c.swapped);
  }
  // Answers every question with yes. The returned events are not checked here, only the log's last
  // record and the failure record.
  runner_.Run(true);

  // ASSERT rather than EXPECT, because back() on an empty log must not be reached.
  ASSERT_FALSE(runner_.EventLog().empty());
  const SeqRunner::EventRecord last = runner_.EventLog().back();
  EXPECT_EQ(last.event, c.event);
  EXPECT_EQ(last.state, c.state);
  EXPECT_EQ(last.target, c.target);
  // The sequencer's own failure record must agree with the logged event, and its text must begin
  // with the case's line.
  const FailureRecord& failure = seq().failure();
  EXPECT_EQ(failure.event, c.event);
  EXPECT_THAT(failure.line(), StartsWith(c.line));
  EXPECT_FALSE(seq().isWriting());
  // The sequencer must leave whatever state the failure left it in (Standby or Idle) and reach
  // Idle before the remaining checks mean anything.
  ASSERT_TRUE(runner_.SettleIdle());
  EXPECT_EQ(seq().state(), SequencerState::Idle);
  EXPECT_TRUE(seq().betweenUpdates());
  // The port must be closed once the sequencer is idle again after a failure.
  EXPECT_FALSE(line_.isOpen()) << "the sequencer kept the port";
}

// Options are simulator flags. Where a flag takes "name:N", N is the frame of that processor the
// fault applies to, for example "main:3" or "ifdsp:5". Cases with loadFirmware set start from
// up-to-date processors and mark just one as older, so that processor is the one written.
const FailureCase kFailures[] = {
    {"NoRadio", false, false, {}, {},
     Event::PortOpenFailed, SequencerState::Standby, Processor::None,
     "opening the port: the port could not be opened (No such file or directory)"},
    {"NoEchoNoAnswer", true, false, {"--no-echo", "--silent", "version"}, {},
     Event::LinkError, SequencerState::Standby, Processor::None,
     "reading the versions: what was sent did not come back within 5000 ms"},
    {"WrongEcho", true, false, {"--wrong-echo", "1"}, {},
     Event::LinkError, SequencerState::Standby, Processor::None,
     "reading the versions: the radio echoed 0xFA where 0x05 was sent"},
    {"VersionBlockTooLong", true, false, {"--version-extra", "4"}, {},
     Event::NoVersionBlock, SequencerState::Idle, Processor::None,
     "reading the versions: the radio sent more than the 36 bytes of the version block"},
    {"MalformedAtConfirmation", true, false, {}, {"--malformed", "main"},
     Event::BadVersionBlock, SequencerState::Idle, Processor::MainCpu,
     "MAIN CPU, choosing the next processor: the radio reported a malformed version"},
    {"NoAnswerToSelection", true, false, {"--silent", "select"}, {},
     Event::NoBootAnswer, SequencerState::Standby, Processor::MainCpu,
     "MAIN CPU, selecting the processor: no answer within 5000 ms where 0xAA was expected"},
    {"NoAnswerToLinkTest", true, false, {"--silent", "zero"}, {},
     Event::LinkTestFailed, SequencerState::Standby, Processor::MainCpu,
     "MAIN CPU, testing the link: no answer within 5000 ms where 0x00 was expected"},
    {"NoAnswerToModel", true, false, {"--silent", "model"}, {},
     Event::ModelNoAnswer, SequencerState::Standby, Processor::MainCpu,
     "MAIN CPU, sending the model code: no answer within 5000 ms where 0xAA was expected"},
    {"ModelRefused", true, false, {"--refuse", "model"}, {},
     Event::CannotUpdate, SequencerState::Standby, Processor::MainCpu,
     "MAIN CPU, sending the model code: the radio answered 0xEE where 0xAA was expected"},
    {"AccessCodeRefused", true, false, {"--refuse", "access"}, {},
     Event::NoBootAnswer, SequencerState::Standby, Processor::MainCpu,
     "MAIN CPU, giving the access code: no answer within 5000 ms where 0x55 was expected"},
    {"NoAnswerToVersionString", true, false, {"--silent", "verstring"}, {},
     Event::VersionNoAnswer, SequencerState::Standby, Processor::MainCpu,
     "MAIN CPU, sending the version text: no answer within 5000 ms where 0xAA was expected"},
    {"VersionStringRefused", true, false, {"--refuse", "verstring"}, {},
     Event::CannotUpdate, SequencerState::Standby, Processor::MainCpu,
     "MAIN CPU, sending the version text: the radio answered 0xEE where 0xAA was expected"},
    {"NoAnswerToLoaderLength", true, false, {"--silent", "length"}, {},
     Event::LoaderFailed, SequencerState::Standby, Processor::MainCpu,
     "MAIN CPU, announcing the loader: no answer within 8000 ms where 0x"},
    {"WrittenTargetStillOlder", true, true, {"--older", "ifdsp"}, {},
     Event::LoaderFailed, SequencerState::Idle, Processor::IfDsp,
     "IF DSP, choosing the next processor: the processor reports another version after it was written"},
    {"FrameRefused", true, false, {"--nak-frame", "main:3"}, {},
     Event::WriteFailed, SequencerState::Standby, Processor::MainCpu,
     "MAIN CPU, writing block 0xFFC100: the radio answered 0xEE where 0xFB was expected"},
    {"ChecksumRefused", true, true, {"--older", "sub", "--wrong-checksum"}, {},
     Event::WriteFailed, SequencerState::Standby, Processor::SubCpu,
     "SUB CPU, sending the check-sum: the radio answered 0xEE where 0xFB was expected"},
    {"UnansweredFrame", true, true, {"--older", "ifdsp", "--silent-frame", "ifdsp:5"}, {},
     Event::WriteFailed, SequencerState::Standby, Processor::IfDsp,
     "IF DSP, writing block 0x0400: no answer within 8000 ms where 0xFB was expected"},
    {"NoFinalAnswerFromIfDsp", true, true, {"--older", "ifdsp", "--silent", "checksum"}, {},
     Event::WriteFailed, SequencerState::Standby, Processor::IfDsp,
     "IF DSP, sending the check-sum: no answer within 8000 ms where 0xFB was expected"},
};

// Each case is reported under its name field, for example
// Faults/FailureTest.EndsIdleWithTheEventAndThePortClosed/NoRadio.
INSTANTIATE_TEST_SUITE_P(Faults, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

class RefusalTest : public InProcessFixture {};

// A region J radio ends with CannotUpdate and then Finished, and its target becomes
// Processor::Refused.
TEST_F(RefusalTest, RadioForJapanIsRefusedAndReleased) {
  StartRadio({"--region", "J"});
  EXPECT_THAT(runner_.Run(true), ElementsAre(Event::CannotUpdate, Event::Finished));
  EXPECT_EQ(seq().target(), Processor::Refused);
  // The radio is released exactly once, and no MAIN CPU boot run starts, so nothing is written.
  EXPECT_EQ(radio_->stats().releases, 1u);
  EXPECT_EQ(radio_->processorStats("main").runs, 0u);
}

// What the radio reports against the firmware the program carries.
struct VersionCase {
  // Used as the gtest case name and by PrintTo.
  const char* name;
  QStringList options;
  Event event;
  // The expected totalSeconds. It adds up the processors that differ, for example SUB CPU 12 and
  // IF DSP 43 give 55 in SubNewerIfDspOlder.
  int seconds;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class VersionQuestionTest : public InProcessFixture,
                            public ::testing::WithParamInterface<VersionCase> {};

// Run(false) stops at the first question. The sequencer must be waiting for the answer while still
// holding the port, and must not have released the radio.
TEST_P(VersionQuestionTest, AsksForDowngradeOnlyWhenEveryDifferenceIsNewer) {
  const VersionCase& c = GetParam();
  // Every processor starts with the carried firmware; the case's options then make some of them
  // newer or older.
  StartRadio(firmware().LoadOptions() + c.options);
  EXPECT_THAT(runner_.Run(false), ElementsAre(c.event));
  EXPECT_EQ(seq().totalSeconds(), c.seconds);
  EXPECT_EQ(seq().state(), SequencerState::AwaitConfirmation);
  EXPECT_FALSE(seq().betweenUpdates()) << "the port stays while the question is asked";
  EXPECT_EQ(radio_->stats().releases, 0u);
}

// Downgrade is asked only when every difference is newer. A single older processor, as in
// SubNewerIfDspOlder, turns the question into an update, yet the newer SUB CPU still counts toward
// the time.
const VersionCase kVersions[] = {
    {"SubNewer", {"--newer", "sub"}, Event::ConfirmDowngrade, 12},
    {"DvDspNewer", {"--newer", "dvdsp"}, Event::ConfirmDowngrade, 103},
    {"MainAndIfDspNewer", {"--newer", "main", "--newer", "ifdsp"}, Event::ConfirmDowngrade,
     205 + 43},
    {"ControllerOlder", {"--older", "controller"}, Event::ConfirmUpdate, 154},
    {"SubNewerIfDspOlder", {"--newer", "sub", "--older", "ifdsp"}, Event::ConfirmUpdate, 12 + 43},
};

INSTANTIATE_TEST_SUITE_P(Versions, VersionQuestionTest, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

// The DSPs send their check-sum as the second last frame: the radio refuses
// frame K, and what it has counted up to K shows where the check-sum went.
struct ChecksumOrderCase {
  const char* name;
  Processor target;
  // The frame the simulator refuses, counted from 1 in that processor's frames.
  int refusedFrame;
  // Frame writes the simulator counted, the refused one included if it was a write.
  int writes;
  int checksums;
};

void PrintTo(const ChecksumOrderCase& c, std::ostream* os) { *os << c.name; }

class DspChecksumTest : public InProcessFixture,
                        public ::testing::WithParamInterface<ChecksumOrderCase> {};

TEST_P(DspChecksumTest, GoesOutJustBeforeTheLastBlock) {
  const ChecksumOrderCase& c = GetParam();
  // SimName gives the processor's simulator name, which the "--older" and "--nak-frame" flags
  // take.
  const QString name = FirmwareSet::SimName(c.target);
  // Forms "name:frame", for example "ifdsp:512".
  const QString refused = QString("%1:%2").arg(name).arg(c.refusedFrame);
  StartRadio(firmware().LoadOptions() << "--older" << name << "--nak-frame" << refused);
  // Only the target is older, so the run writes just that processor and then fails on the refused
  // frame.
  EXPECT_THAT(runner_.Run(true),
              ElementsAre(Event::ConfirmUpdate, writingEvent(c.target), Event::WriteFailed));
  const sim::ProcessorStats& stats = radio_->processorStats(name);
  EXPECT_EQ(stats.write, static_cast<uint64_t>(c.writes));
  EXPECT_EQ(stats.checksum, static_cast<uint64_t>(c.checksums));
}

// For the IF DSP, refusing frame 511 counts 511 writes and no check-sum. Refusing frame 512 counts
// 511 writes and 1 check-sum, so frame 512 carried the check-sum. The DV DSP shows the same
// pattern at frames 767 and 768.
const ChecksumOrderCase kChecksumOrder[] = {
    {"IfDspLastButOneBlock", Processor::IfDsp, 511, 511, 0},
    {"IfDspChecksum", Processor::IfDsp, 512, 511, 1},
    {"DvDspLastButOneBlock", Processor::DvDsp, 767, 767, 0},
    {"DvDspChecksum", Processor::DvDsp, 768, 767, 1},
};

INSTANTIATE_TEST_SUITE_P(Update, DspChecksumTest, ::testing::ValuesIn(kChecksumOrder),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
