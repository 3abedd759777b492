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
  int event;
  int state;
  int target;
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
    ASSERT_THAT(runner_.Run(false), ElementsAre(22));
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
  EXPECT_EQ(seq().getState(), UpdateSequencer::kIdle);
  if (c.radio) {
    // Nobody else may open a port the sequencer still holds.
    platform::SerialDevice probe;
    EXPECT_TRUE(probe.open(platform::portDevicePath(kPort))) << "the sequencer kept the port";
  }
}

const FailureCase kFailures[] = {
    {"NoRadio", false, false, {}, {}, 3, 3, 0},
    {"NoEchoNoAnswer", true, false, {"--no-echo", "--silent", "version"}, {}, 12, 3, 0},
    {"WrongEcho", true, false, {"--wrong-echo", "1"}, {}, 12, 3, 0},
    {"VersionBlockTooLong", true, false, {"--version-extra", "4"}, {}, 5, 4, 0},
    {"MalformedAtConfirmation", true, false, {}, {"--malformed", "main"}, 14, 4, 1},
    {"NoAnswerToSelection", true, false, {"--silent", "select"}, {}, 4, 3, 1},
    {"NoAnswerToLinkTest", true, false, {"--silent", "zero"}, {}, 6, 3, 1},
    {"NoAnswerToModel", true, false, {"--silent", "model"}, {}, 13, 3, 1},
    {"ModelRefused", true, false, {"--refuse", "model"}, {}, 16, 3, 1},
    {"AccessCodeRefused", true, false, {"--refuse", "access"}, {}, 4, 3, 1},
    {"NoAnswerToVersionString", true, false, {"--silent", "verstring"}, {}, 15, 3, 1},
    {"VersionStringRefused", true, false, {"--refuse", "verstring"}, {}, 16, 3, 1},
    {"NoAnswerToLoaderLength", true, false, {"--silent", "length"}, {}, 7, 3, 1},
    {"WrittenTargetStillOlder", true, true, {"--older", "ifdsp"}, {}, 7, 4, 5},
    {"FrameRefused", true, false, {"--nak-frame", "main:3"}, {}, 9, 3, 1},
    {"ChecksumRefused", true, true, {"--older", "sub", "--wrong-checksum"}, {}, 9, 3, 3},
    {"NoFinalAnswerFromIfDsp", true, true, {"--older", "ifdsp", "--silent", "checksum"}, {},
     9, 3, 5},
};

INSTANTIATE_TEST_SUITE_P(Faults, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

class RefusalTest : public UpdateFixture {};

TEST_F(RefusalTest, RadioForJapanIsRefusedAndReleased) {
  ASSERT_TRUE(radio_.start({"--region", "J"}));
  EXPECT_THAT(runner_.Run(true), ElementsAre(16, 25));
  EXPECT_EQ(seq().getTarget(), UpdateSequencer::kTargetRefused);
  ASSERT_TRUE(radio_.stop());
  EXPECT_EQ(radio_.Stat("releases"), 1);
  EXPECT_EQ(radio_.TargetStat("main", "runs"), 0);
}

// What the radio reports against the firmware the program carries.
struct VersionCase {
  const char* name;
  QStringList options;
  int event;
  int seconds;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class VersionQuestionTest : public UpdateFixture,
                            public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionQuestionTest, AsksForDowngradeOnlyWhenEveryDifferenceIsNewer) {
  const VersionCase& c = GetParam();
  ASSERT_TRUE(radio_.start(firmware().LoadOptions() + c.options));
  EXPECT_THAT(runner_.Run(false), ElementsAre(c.event));
  EXPECT_EQ(seq().getTotalSeconds(), c.seconds);
  EXPECT_EQ(seq().getState(), UpdateSequencer::kAwaitConfirmation);
  ASSERT_TRUE(radio_.stop());
  EXPECT_EQ(radio_.Stat("releases"), 0);
}

const VersionCase kVersions[] = {
    {"SubNewer", {"--newer", "sub"}, 23, 12},
    {"DvDspNewer", {"--newer", "dvdsp"}, 23, 103},
    {"MainAndIfDspNewer", {"--newer", "main", "--newer", "ifdsp"}, 23, 205 + 43},
    {"ControllerOlder", {"--older", "controller"}, 22, 154},
    {"SubNewerIfDspOlder", {"--newer", "sub", "--older", "ifdsp"}, 22, 12 + 43},
};

INSTANTIATE_TEST_SUITE_P(Versions, VersionQuestionTest, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
