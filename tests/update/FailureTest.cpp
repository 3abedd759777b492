#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/PortPath.h"
#include "platform/SerialDevice.h"
#include "update/UpdateFixture.h"

using ::testing::ElementsAre;

namespace {

// One way for an update to fail, as the simulated radio produces it.
struct FailureCase {
  const char* name;
  bool radio;              // a radio is at the port at all
  bool loadFirmware;       // it starts up to date
  QStringList options;     // its faults
  QStringList swapped;     // if set: after the update question another radio
                           // with these options answers the confirmation
  Event event;
  SequencerState state;
  Processor target;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTest : public UpdateFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, EndsIdleWithTheEventAndThePortClosed) {
  const FailureCase& c = GetParam();
  QStringList options = c.options;
  if (c.loadFirmware) options = firmware().LoadOptions() + options;
  if (c.radio) {
    ASSERT_TRUE(radio_.start(options));
  }
  if (!c.swapped.isEmpty()) {
    ASSERT_THAT(runner_.Run(false), ElementsAre(Event::ConfirmUpdate));
    ASSERT_TRUE(radio_.stop());
    ASSERT_TRUE(radio_.start(c.swapped));
  }
  runner_.Run(true);

  ASSERT_FALSE(runner_.EventLog().empty());
  const SeqRunner::EventRecord last = runner_.EventLog().back();
  EXPECT_EQ(last.event, c.event);
  EXPECT_EQ(last.state, c.state);
  EXPECT_EQ(last.target, c.target);
  EXPECT_FALSE(seq().isWriting());
  ASSERT_TRUE(runner_.SettleIdle());
  EXPECT_EQ(seq().state(), SequencerState::Idle);
  EXPECT_TRUE(seq().betweenUpdates());
  if (c.radio) {
    // Nobody else may open a port the sequencer still holds.
    platform::SerialDevice probe;
    EXPECT_TRUE(probe.open(platform::portDevicePath(kPort))) << "the sequencer kept the port";
  }
}

const FailureCase kFailures[] = {
    {"NoRadio", false, false, {}, {},
     Event::PortOpenFailed, SequencerState::Standby, Processor::None},
    {"NoEchoNoAnswer", true, false, {"--no-echo", "--silent", "version"}, {},
     Event::LinkError, SequencerState::Standby, Processor::None},
    {"WrongEcho", true, false, {"--wrong-echo", "1"}, {},
     Event::LinkError, SequencerState::Standby, Processor::None},
    {"VersionBlockTooLong", true, false, {"--version-extra", "4"}, {},
     Event::NoVersionBlock, SequencerState::Idle, Processor::None},
    {"MalformedAtConfirmation", true, false, {}, {"--malformed", "main"},
     Event::BadVersionBlock, SequencerState::Idle, Processor::MainCpu},
    {"NoAnswerToSelection", true, false, {"--silent", "select"}, {},
     Event::NoBootAnswer, SequencerState::Standby, Processor::MainCpu},
    {"NoAnswerToLinkTest", true, false, {"--silent", "zero"}, {},
     Event::LinkTestFailed, SequencerState::Standby, Processor::MainCpu},
    {"NoAnswerToModel", true, false, {"--silent", "model"}, {},
     Event::ModelNoAnswer, SequencerState::Standby, Processor::MainCpu},
    {"ModelRefused", true, false, {"--refuse", "model"}, {},
     Event::CannotUpdate, SequencerState::Standby, Processor::MainCpu},
    {"AccessCodeRefused", true, false, {"--refuse", "access"}, {},
     Event::NoBootAnswer, SequencerState::Standby, Processor::MainCpu},
    {"NoAnswerToVersionString", true, false, {"--silent", "verstring"}, {},
     Event::VersionNoAnswer, SequencerState::Standby, Processor::MainCpu},
    {"VersionStringRefused", true, false, {"--refuse", "verstring"}, {},
     Event::CannotUpdate, SequencerState::Standby, Processor::MainCpu},
    {"NoAnswerToLoaderLength", true, false, {"--silent", "length"}, {},
     Event::LoaderFailed, SequencerState::Standby, Processor::MainCpu},
    {"WrittenTargetStillOlder", true, true, {"--older", "ifdsp"}, {},
     Event::LoaderFailed, SequencerState::Idle, Processor::IfDsp},
    {"FrameRefused", true, false, {"--nak-frame", "main:3"}, {},
     Event::WriteFailed, SequencerState::Standby, Processor::MainCpu},
    {"ChecksumRefused", true, true, {"--older", "sub", "--wrong-checksum"}, {},
     Event::WriteFailed, SequencerState::Standby, Processor::SubCpu},
    {"NoFinalAnswerFromIfDsp", true, true, {"--older", "ifdsp", "--silent", "checksum"}, {},
     Event::WriteFailed, SequencerState::Standby, Processor::IfDsp},
};

INSTANTIATE_TEST_SUITE_P(Faults, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

class RefusalTest : public UpdateFixture {};

TEST_F(RefusalTest, RadioForJapanIsRefusedAndReleased) {
  ASSERT_TRUE(radio_.start({"--region", "J"}));
  EXPECT_THAT(runner_.Run(true), ElementsAre(Event::CannotUpdate, Event::Finished));
  EXPECT_EQ(seq().target(), Processor::Refused);
  ASSERT_TRUE(radio_.stop());
  EXPECT_EQ(radio_.Stat("releases"), 1);
  EXPECT_EQ(radio_.TargetStat("main", "runs"), 0);
}

// What the radio reports against the firmware the program carries.
struct VersionCase {
  const char* name;
  QStringList options;
  Event event;
  int seconds;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class VersionQuestionTest : public UpdateFixture,
                            public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionQuestionTest, AsksForDowngradeOnlyWhenEveryDifferenceIsNewer) {
  const VersionCase& c = GetParam();
  ASSERT_TRUE(radio_.start(firmware().LoadOptions() + c.options));
  EXPECT_THAT(runner_.Run(false), ElementsAre(c.event));
  EXPECT_EQ(seq().totalSeconds(), c.seconds);
  EXPECT_EQ(seq().state(), SequencerState::AwaitConfirmation);
  EXPECT_FALSE(seq().betweenUpdates()) << "the port stays while the question is asked";
  ASSERT_TRUE(radio_.stop());
  EXPECT_EQ(radio_.Stat("releases"), 0);
}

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

}  // namespace
