// Times one target run of SUB CPU and of IF DSP against the simulated radio
// pacing its answers at the real line rate (38400 baud, 10 bits a byte), and
// compares the time with the line time of the bytes that crossed the line.
// SUB CPU runs again behind a USB serial bridge's latency timer of 1 and
// 16 ms, to show what the low-latency settings are worth.
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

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
// Latency timers of the bridge: none, the low-latency setting, the default.
constexpr int kLatenciesMs[] = {0, 1, 16};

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

// The measured time over the line time of one run, or nothing when the run
// failed.
std::optional<double> Measure(Processor target, const char* name, int latencyMs) {
  QTemporaryDir portDir;
  SimRadio radio(portDir.path(), kPort);
  const FirmwareSet& firmware = FirmwareSet::Get();
  const QStringList options = firmware.LoadOptions({target})
                              << "--pace" << "--latency-ms" << QString::number(latencyMs);
  if (!firmware.Ok() || !radio.start(options)) {
    std::fprintf(stderr, "%s: the simulated radio did not start\n", name);
    return std::nullopt;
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
    return std::nullopt;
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
  std::printf("%-8s latency %2d ms  measured %7.3f s  line %7.3f s (%lld bytes)  ratio %.4f\n", name,
              latencyMs, measured, line, static_cast<long long>(lineBytes), measured / line);
  std::printf("%-8s latency %2d ms  fixed pauses %.3f s  ratio without them %.4f  cpu/wall %.4f\n",
              name, latencyMs, pauses, (measured - pauses) / line,
              (times.cpuEnd - times.cpuStart) / measured);
  std::fflush(stdout);
  return measured / line;
}

// SUB CPU at every latency, then one line of its ratios side by side; false
// when a run failed.
bool MeasureSubCpuLatencies() {
  std::vector<std::optional<double>> ratios;
  for (const int latencyMs : kLatenciesMs)
    ratios.push_back(Measure(Processor::SubCpu, "SUB CPU", latencyMs));
  std::printf("SUB CPU  ratio by latency:");
  for (size_t i = 0; i < ratios.size(); ++i) {
    if (ratios[i]) std::printf("  %d ms %.4f", kLatenciesMs[i], *ratios[i]);
    else std::printf("  %d ms failed", kLatenciesMs[i]);
  }
  std::printf("\n");
  return std::all_of(ratios.begin(), ratios.end(), [](const auto& ratio) { return ratio.has_value(); });
}

}  // namespace

int main() {
  EnsureQtApp();
  const bool sub = MeasureSubCpuLatencies();
  const bool ifDsp = Measure(Processor::IfDsp, "IF DSP", 0).has_value();
  return sub && ifDsp ? 0 : 1;
}
