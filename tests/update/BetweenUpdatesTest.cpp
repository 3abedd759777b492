#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <system_error>

#include "support/ManualClock.h"
#include "support/ScriptedRadio.h"
#include "update/SeqRunner.h"

namespace {

// What the window asks the sequencer at each step, from its start to the
// first steps of an update on a port where no radio is.
struct StepCase {
  SequencerState state;
  bool idle;            // start begins an update
  bool betweenUpdates;  // the port may still change
};

TEST(BetweenUpdatesTest, FromStartUpToIdleButNotOnceAnUpdateBegins) {
  QTemporaryDir record;
  ASSERT_TRUE(record.isValid());
  ManualClock clock;
  ScriptedRadio noRadio(clock);
  noRadio.refuseOpens(std::make_error_code(std::errc::no_such_file_or_directory));
  SeqRunner runner(noRadio, clock, SeqRunner::RecordFile(record.path()));
  UpdateSequencer& seq = runner.sequencer();
  const StepCase settling[] = {
      {SequencerState::StartUp, false, true},
      {SequencerState::ResetLink, false, true},
      {SequencerState::Standby, true, true},
      {SequencerState::Idle, true, true},
      {SequencerState::Idle, true, true},
  };
  const StepCase updating[] = {
      {SequencerState::StartUpdate, false, false},
      {SequencerState::OpenPort, false, false},
      {SequencerState::RetryOpenPort, false, false},
  };
  const auto expect = [&seq](const StepCase& c) {
    EXPECT_EQ(seq.state(), c.state);
    EXPECT_EQ(seq.isIdle(), c.idle) << c.state;
    EXPECT_EQ(seq.betweenUpdates(), c.betweenUpdates) << c.state;
  };
  for (const StepCase& c : settling) {
    expect(c);
    runner.Tick();
  }
  seq.setPort(7);
  seq.start();
  for (const StepCase& c : updating) {
    expect(c);
    runner.Tick();
  }
}

}  // namespace
