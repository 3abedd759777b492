#pragma once

#include <chrono>
#include <ctime>

// The clocks every timing program reads: wall time in seconds, and the
// process's CPU time (all threads together) in seconds.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace bench
