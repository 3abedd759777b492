// --latency-ms takes what a USB serial bridge's latency timer takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimOptions.h"

namespace {

using sim::SimOptions;

// A program name is put in front as argv[0] so that parse sees a full command line; the error text
// is thrown away.
SimOptions::Parse parse(std::vector<const char*> args, SimOptions& options) {
  args.insert(args.begin(), "zr5310-sim");
  std::string error;
  return SimOptions::parse(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(LatencyOption, IsOffUnlessGiven) {
  SimOptions options;
  ASSERT_EQ(parse({}, options), SimOptions::Parse::Run);
  EXPECT_EQ(options.latencyMs, 0);
}

TEST(LatencyOption, TakesMillisecondsUpTo255) {
  SimOptions options;
  ASSERT_EQ(parse({"--latency-ms", "16"}, options), SimOptions::Parse::Run);
  EXPECT_EQ(options.latencyMs, 16);
  // Both forms are accepted, a separate value and `=value`, and 255 is the largest value allowed.
  ASSERT_EQ(parse({"--latency-ms=255"}, options), SimOptions::Parse::Run);
  EXPECT_EQ(options.latencyMs, 255);
}

TEST(LatencyOption, RefusesWhatNoBridgeTakes) {
  SimOptions options;
  // 256 is past the range, -1 is negative, and a missing value also fails.
  EXPECT_EQ(parse({"--latency-ms", "256"}, options), SimOptions::Parse::Error);
  EXPECT_EQ(parse({"--latency-ms", "-1"}, options), SimOptions::Parse::Error);
  EXPECT_EQ(parse({"--latency-ms"}, options), SimOptions::Parse::Error);
}

}  // namespace
