// With --pace the radio sends at the real line rate: 10 bits a byte at 38400 baud.
#include <gtest/gtest.h>

#include <chrono>

#include "support/SimProcess.h"
#include "sim/UpdaterLine.h"

namespace simtest {
namespace {

TEST(SimPacing, SendsAtTheLineRateWithinTenPercent) {
  constexpr size_t kBytes = 3840;  // one second on the line
  constexpr double kLineSeconds = kBytes * 10.0 / 38400.0;
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--pace", "--allow-stray"}));  // bytes the radio ignores, timed on purpose
  UpdaterLine line;
  ASSERT_TRUE(line.open(sim.comPath()));
  // Bytes the boot menu ignores: only their echoes come back.
  const Bytes request(kBytes, 0x11);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(line.send(request));
  const Bytes echo = line.receive(kBytes, 5000);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(echo, request);
  EXPECT_NEAR(took.count(), kLineSeconds, kLineSeconds * 0.10);
  RecordProperty("seconds", std::to_string(took.count()));
}

}  // namespace
}  // namespace simtest
