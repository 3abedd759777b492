#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "support/ManualClock.h"
#include "support/ScriptedRadio.h"
#include "update/FirmwareSet.h"
#include "support/InProcessRadio.h"
#include "update/SeqRunner.h"

// A sequencer that has stepped into idle, on a scripted line and the test's
// clock, with the simulated radio's boot loader in this process behind the
// line once StartRadio put it there. Nothing waits for real time.
class InProcessFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ASSERT_TRUE(record_.isValid());
    ASSERT_TRUE(FirmwareSet::Get().Ok()) << "zr5310-fwdump failed";
    ASSERT_TRUE(runner_.SettleIdle());
  }

  // A radio with these options on the line, in place of the one before.
  void StartRadio(const QStringList& options) {
    radio_.reset();
    radio_ = std::make_unique<InProcessRadio>(line_, options);
    ASSERT_TRUE(radio_->ok()) << radio_->error();
  }

  const FirmwareSet& firmware() const { return FirmwareSet::Get(); }
  UpdateSequencer& seq() { return runner_.sequencer(); }

  QTemporaryDir record_;
  ManualClock clock_;
  ScriptedRadio line_{clock_};
  std::unique_ptr<InProcessRadio> radio_;
  SeqRunner runner_{line_, clock_, SeqRunner::RecordFile(record_.path())};
};
