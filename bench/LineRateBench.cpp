// Times one target run of SUB CPU and of IF DSP against the simulated radio
// pacing its answers at the real line rate (38400 baud, 10 bits a byte),
// behind a USB serial bridge's latency timer of 0, 1 and 16 ms, and compares
// the time with the line time of the bytes that crossed the line.
//
//   seq_line_rate                  this build's figures
//   seq_line_rate --beside OTHER   the same runs of another build's
//                                  seq_line_rate (built from this source)
//                                  side by side, one run each in turn
//   seq_line_rate --one P MS       one run, processor P (1..5) at MS ms, as
//                                  one line for --beside
//
// For each run: the run time from the hand-shake to the end frame, the
// line time, their ratio once the fixed pauses (the input flushes and the
// loader's 300 ms set-up wait) are taken out, and the process's CPU time per
// second of wall time over the run.
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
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
constexpr Processor kTargets[] = {Processor::SubCpu, Processor::IfDsp};
constexpr int kOtherBuildTimeoutMs = 600000;

// What one target run took, from the setup of the link for the target to
// the end frame.
struct RunTimes {
  Clock::time_point start{};
  Clock::time_point end{};
  Clock::duration pauses{};  // the fixed flushes and the write-setup wait
  double cpuStart = 0;
  double cpuEnd = 0;
};

struct Figures {
  double run = 0;    // s
  double line = 0;   // s
  double ratio = 0;  // (run - fixed pauses) / line
  double cpu = 0;    // CPU s per wall s
};

const char* NameOf(Processor target) { return target == Processor::SubCpu ? "SUB CPU" : "IF DSP"; }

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

// One target run, or nothing when it failed (said on standard error).
std::optional<Figures> Measure(Processor target, int latencyMs) {
  const char* name = NameOf(target);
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
  Figures f;
  f.run = Seconds(times.end - times.start);
  f.line = lineBytes * kByteSeconds;
  f.ratio = (f.run - Seconds(times.pauses)) / f.line;
  f.cpu = (times.cpuEnd - times.cpuStart) / f.run;
  return f;
}

// The line --one prints and --beside reads.
constexpr const char* kResultFormat = "result %lf %lf %lf %lf";

std::optional<Figures> MeasureInOther(const QString& other, Processor target, int latencyMs) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(other, {"--one", QString::number(static_cast<int>(target)), QString::number(latencyMs)});
  if (!process.waitForFinished(kOtherBuildTimeoutMs) || process.exitCode() != 0) return std::nullopt;
  for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
    Figures f;
    if (std::sscanf(line.constData(), kResultFormat, &f.run, &f.line, &f.ratio, &f.cpu) == 4) return f;
  }
  return std::nullopt;
}

std::string Cells(const std::optional<Figures>& f) {
  char text[96];
  if (!f) return "  failed";
  std::snprintf(text, sizeof text, "%7.3f %7.3f  %6.4f  %5.2f %%", f->run, f->line, f->ratio, 100 * f->cpu);
  return text;
}

// Every target at every latency; with another build, its run of the same
// case right before this build's, so that both see the same load.
bool MeasureAll(const std::optional<QString>& other) {
  std::printf("%-8s %7s  %-34s%s\n", "", "", other ? "other build" : "",
              other ? "  this build" : "this build");
  const char* head = "run s  line s   ratio    cpu";
  std::printf("%-8s %7s  %-34s%s%s\n", "target", "latency", other ? head : "", other ? "  " : "", head);
  bool ok = true;
  for (const Processor target : kTargets) {
    for (const int latencyMs : kLatenciesMs) {
      std::optional<Figures> before;
      if (other) before = MeasureInOther(*other, target, latencyMs);
      const std::optional<Figures> now = Measure(target, latencyMs);
      ok = ok && now && (!other || before);
      std::printf("%-8s %4d ms  %-34s%s%s\n", NameOf(target), latencyMs, other ? Cells(before).c_str() : "",
                  other ? "  " : "", Cells(now).c_str());
      std::fflush(stdout);
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  EnsureQtApp();
  if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
    const std::optional<Figures> f = Measure(static_cast<Processor>(std::atoi(argv[2])), std::atoi(argv[3]));
    if (!f) return 1;
    std::printf(kResultFormat, f->run, f->line, f->ratio, f->cpu);
    std::printf("\n");
    return 0;
  }
  std::optional<QString> other;
  if (argc == 3 && std::strcmp(argv[1], "--beside") == 0) other = QString::fromLocal8Bit(argv[2]);
  else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--beside OTHER_SEQ_LINE_RATE | --one PROCESSOR LATENCY_MS]\n", argv[0]);
    return 2;
  }
  return MeasureAll(other) ? 0 : 1;
}
