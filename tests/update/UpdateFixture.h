#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "update/FirmwareSet.h"
#include "update/SeqRunner.h"
#include "update/SimRadio.h"

// A temporary port directory with one simulated radio at port 7 and a
// sequencer that has stepped into idle.
class UpdateFixture : public ::testing::Test {
 protected:
  static constexpr int kPort = 7;

  void SetUp() override {
    ASSERT_TRUE(portDir_.isValid());
    ASSERT_TRUE(FirmwareSet::Get().Ok()) << "zr5310-fwdump failed";
    ASSERT_TRUE(runner_.SettleIdle());
  }

  const FirmwareSet& firmware() const { return FirmwareSet::Get(); }
  UpdateSequencer& seq() { return runner_.sequencer(); }

  QTemporaryDir portDir_;
  SimRadio radio_{portDir_.path(), kPort};
  SeqRunner runner_{portDir_.path(), kPort};
};
