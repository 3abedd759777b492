// Times one target run of SUB CPU and of IF DSP against the simulated radio
// pacing its answers at the real line rate (38400 baud, 10 bits a byte), and
// compares the time with the line time of the bytes that crossed the line.
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include "BenchClock.h"
#include "update/FirmwareSet.h"
#include "update/SeqRunner.h"
#include "update/SimRadio.h"

namespace {

using bench::Clock;
using bench::CpuSeconds;
using bench::Seconds;

constexpr int kPort = 7;
constexpr double kByteSeconds = 10.0 / 38400.0;
// The radio's answer to a version request: the echo and the 36-byte block.
constexpr int kVersionExchangeBytes = 1 + 36;

// What one target run took, from the setup of the link for the target to
// the end frame.
struct RunTimes {
  Clock::time_point start{};
  Clock::time_point end{};
  Clock::duration pauses{};  // the fixed flushes and the write-setup wait
  double cpuStart = 0;
  double cpuEnd = 0;
};

void Observe(SeqRunner& runner, RunTimes& times) {
  auto last = Clock::now();
  runner.onTick = [&times, last](SequencerState before, SequencerState after) mutable {
    const auto now = Clock::now();
    if (after == SequencerState::PrepareSelection && before != after) {
      times.start = now;
      times.cpuStart = CpuSeconds();
    }
    if (after == SequencerState::AwaitRestart && before != after) {
      times.end = now;
      times.cpuEnd = CpuSeconds();
    }
    // Ticks that flush (100 ms) or wait for the loader's setup (300 ms).
    if (before == SequencerState::PrepareSelection || before == SequencerState::PrepareFlash ||
        before == SequencerState::AwaitFlashPrepared) {
      times.pauses += now - last;
    }
    last = now;
  };
}

bool Measure(Processor target, const char* name) {
  QTemporaryDir portDir;
  SimRadio radio(portDir.path(), kPort);
  const FirmwareSet& firmware = FirmwareSet::Get();
  if (!firmware.Ok() || !radio.start(firmware.LoadOptions({target}) << "--pace")) {
    std::fprintf(stderr, "%s: the simulated radio did not start\n", name);
    return false;
  }
  SeqRunner runner(portDir.path(), kPort);
  RunTimes times;
  Observe(runner, times);
  runner.SettleIdle();
  const std::vector<Event> events = runner.Run(true);
  if (!radio.stop() || events.size() != 3 || events.back() != Event::Finished ||
      times.end <= times.start) {
    std::fprintf(stderr, "%s: the update did not complete (%zu events, last %d)\n", name,
                 events.size(), static_cast<int>(events.empty() ? Event::None : events.back()));
    return false;
  }
  // Everything the radio sent (echoes and answers) is everything that
  // crossed the line; the version exchanges and the final 0x06 lie outside
  // the run.
  const qint64 lineBytes = radio.Stat("bytes_out") -
                           kVersionExchangeBytes * radio.Stat("version_requests") -
                           radio.Stat("releases");
  const double measured = Seconds(times.end - times.start);
  const double pauses = Seconds(times.pauses);
  const double line = lineBytes * kByteSeconds;
  std::printf("%-8s measured %7.3f s  line %7.3f s (%lld bytes)  ratio %.4f\n", name, measured,
              line, static_cast<long long>(lineBytes), measured / line);
  std::printf("%-8s fixed pauses %.3f s  ratio without them %.4f  cpu/wall %.4f\n", name, pauses,
              (measured - pauses) / line, (times.cpuEnd - times.cpuStart) / measured);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main() {
  EnsureQtApp();
  const bool sub = Measure(Processor::SubCpu, "SUB CPU");
  const bool ifDsp = Measure(Processor::IfDsp, "IF DSP");
  return sub && ifDsp ? 0 : 1;
}
