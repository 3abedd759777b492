/*
 * Brings up a radio for one test: the simulator starts, then the line opens the port path it
 * published.
 */
#include "sim/RadioSession.h"

namespace simtest {

::testing::AssertionResult RadioSession::start(const std::vector<std::string>& options) {
  if (!sim.start(options)) return ::testing::AssertionFailure() << "the radio did not start";
  if (!line.open(sim.comPath())) return ::testing::AssertionFailure() << "cannot open " << sim.comPath();
  return ::testing::AssertionSuccess();
}

}  // namespace simtest
