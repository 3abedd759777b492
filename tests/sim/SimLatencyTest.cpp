// With --latency-ms the radio's bytes reach the updater as through a USB
// serial bridge: held for the latency, unless a packet's worth has gathered.
#include <gtest/gtest.h>

#include <chrono>

#include "support/SimProcess.h"
#include "sim/UpdaterLine.h"

namespace simtest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kLatency{16};
constexpr size_t kPacketBytes = 62;
// Bytes the boot menu ignores: only their echoes come back.
constexpr uint8_t kIgnored = 0x11;

milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

class SimLatency : public testing::Test {
 protected:
  void startWithLatency(milliseconds latency) {
    // The bytes timed are ones the radio ignores, on purpose.
    ASSERT_TRUE(sim_.start({"--latency-ms", std::to_string(latency.count()), "--allow-stray"}));
    ASSERT_TRUE(line_.open(sim_.comPath()));
  }

  SimProcess sim_;
  UpdaterLine line_;
};

TEST_F(SimLatency, AnEchoWaitsForTheLatency) {
  startWithLatency(kLatency);
  // Timed from before the send: the radio cannot start its timer earlier.
  const auto start = Clock::now();
  ASSERT_TRUE(line_.send({kIgnored}));
  ASSERT_EQ(line_.receive(1, 1000), Bytes{kIgnored});
  const milliseconds took = since(start);
  EXPECT_GE(took, kLatency);
  EXPECT_LT(took, kLatency * 10);
  RecordProperty("ms", std::to_string(took.count()));
}

TEST_F(SimLatency, APacketsWorthComesAtOnceAndTheRestWaits) {
  startWithLatency(kLatency);
  const auto start = Clock::now();
  ASSERT_TRUE(line_.send(Bytes(kPacketBytes + 1, kIgnored)));
  EXPECT_EQ(line_.receive(kPacketBytes, 1000), Bytes(kPacketBytes, kIgnored));
  EXPECT_LT(since(start), kLatency);
  EXPECT_EQ(line_.receive(1, 1000), Bytes{kIgnored});
  EXPECT_GE(since(start), kLatency);
}

TEST_F(SimLatency, ZeroHoldsNothing) {
  startWithLatency(milliseconds(0));
  const auto start = Clock::now();
  ASSERT_TRUE(line_.send({kIgnored}));
  ASSERT_EQ(line_.receive(1, 1000), Bytes{kIgnored});
  EXPECT_LT(since(start), kLatency);
}

}  // namespace
}  // namespace simtest
