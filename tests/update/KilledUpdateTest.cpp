/*
 * Starts the updater program as its own process against a simulated radio that vanishes partway
 * through the SUB CPU, then kills that process. The record of unfinished processors must then name
 * the SUB CPU. A second run of the program against the same radio's dumped state must complete,
 * run the SUB CPU update once, leave every processor's flash equal to the carried firmware, and
 * clear the record.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "sequencer/UnfinishedProcessors.h"
#include "support/TemporaryFolder.h"
#include "update/UpdateFixture.h"

namespace {

constexpr Processor kSub = Processor::SubCpu;
// Upper limits in milliseconds: for the process to start, for the radio to vanish, and for the
// whole second update.
constexpr int kStartMs = 10000;
constexpr int kLostMs = 30000;
constexpr int kUpdateMs = 120000;

// The updater's own windows walking an update by themselves, in a process
// of their own that shares the record of unfinished processors with the test.
class UpdaterProcess {
 public:
  // Points the program at the test's port folder, gives it its own runtime folder, and runs Qt
  // with the offscreen platform so no display is needed.
  explicit UpdaterProcess(const QString& portDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZR5310_PORT_DIR", portDir);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
  }
  // Kills and waits, so no program instance outlives the test, even after a failed assertion.
  ~UpdaterProcess() {
    process_.kill();
    process_.waitForFinished();
  }
  bool start() {
    process_.start(ZR5310_DEMO_PATH, {});
    return process_.waitForStarted(kStartMs);
  }
  QProcess& process() { return process_; }

 private:
  TemporaryFolder runtime_{"zr5310-rt"};
  QProcess process_;
};

class KilledUpdateTest : public UpdateFixture {};

TEST_F(KilledUpdateTest, NextStartOfTheProgramRewritesTheProcessorCutShort) {
  // Every processor but the SUB CPU gets the carried firmware, so the SUB CPU is written. The
  // radio vanishes at its frame 90 and does not come back.
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({kSub})
                           << "--vanish-at" << "sub:90" << "--no-return"));
  {
    UpdaterProcess first(portDir_.path());
    ASSERT_TRUE(first.start());
    // Killed while it waits for the lost radio's answer to a SUB CPU block,
    // past the block that holds the version.
    QDeadlineTimer deadline(kLostMs);
    while (radio_.IsPublished() && !deadline.hasExpired()) QThread::msleep(20);
    // The radio stops being published once it vanishes. On a timeout, the program's merged output
    // is shown.
    ASSERT_FALSE(radio_.IsPublished()) << first.process().readAll().toStdString();
    first.process().kill();
    ASSERT_TRUE(first.process().waitForFinished());
  }
  ASSERT_TRUE(radio_.stop());
  EXPECT_TRUE(UnfinishedProcessors(UnfinishedProcessors::defaultPlaces(), {}).contains(kSub));

  SimRadio again(portDir_.path(), kPort);
  // The new radio starts from the flash the first one left, as its dump recorded it.
  ASSERT_TRUE(again.start(radio_.LoadsFromDump()));
  UpdaterProcess second(portDir_.path());
  ASSERT_TRUE(second.start());
  ASSERT_TRUE(second.process().waitForFinished(kUpdateMs));
  const std::string output = second.process().readAll().toStdString();
  EXPECT_EQ(second.process().exitCode(), 0) << output;
  EXPECT_NE(output.find("Firmware updating is completed."), std::string::npos) << output;
  ASSERT_TRUE(again.stop());
  // The SUB CPU update runs exactly once in the second run.
  EXPECT_EQ(again.TargetStat("sub", "runs"), 1);
  for (const Processor p : kProcessors) {
    EXPECT_EQ(firmware().CompareFlash(again.DumpDir(), p), "") << p;
  }
  EXPECT_FALSE(UnfinishedProcessors(UnfinishedProcessors::defaultPlaces(), {}).contains(kSub));
}

}  // namespace
