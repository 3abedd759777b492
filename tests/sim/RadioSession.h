#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SimProcess.h"
#include "sim/UpdaterLine.h"
#include "sim/UpdaterSide.h"

namespace simtest {

// A radio and the updater's line to it, for one test or one case of a table.
class RadioSession {
 public:
  // Starts the radio and opens its port.
  ::testing::AssertionResult start(const std::vector<std::string>& options = {});

  SimProcess sim;
  UpdaterLine line;
  UpdaterSide updater{line};
};

}  // namespace simtest
