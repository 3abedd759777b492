// Times one target run of SUB CPU and of IF DSP against the simulated radio
// pacing its answers at the real line rate (38400 baud, 10 bits a byte),
// behind a USB serial bridge's latency timer of 0, 1 and 16 ms, and compares
// the time with the line time of the bytes that crossed the line.
//
//   seq_line_rate                  this build's figures
//   seq_line_rate --beside OTHER   the same runs of another build's
//                                  seq_line_rate (built from this source)
//                                  in turn with this build's, a row each
//   seq_line_rate --one P MS       one run, processor P (1..5) at MS ms, as
//                                  one line for --beside
//
// For each run:
//   run      the time from the hand-shake to the end frame;
//   ratio    that time, once the fixed pauses (the input flushes, the
//            access code's wait for the selection byte's 100 ms repeat and
//            the loader's 300 ms set-up wait) are taken out, over the line
//            time of every byte the radio sent in it;
//   writing  the same for the writing alone, from the end of the set-up
//            wait to the end frame: stop-and-wait frames, where any time
//            beyond the line time is the line lying idle;
//   waited   how long the radio waited for the updater's next frame once
//            its answer was out (median per frame, and the sum as a share
//            of the writing's line time): the updater's turn-around, with
//            the system's wake-ups on both sides;
//   late     how late the radio's answers went out against the line's pace
//            (sum, as a share): the radio's own share, when the machine is
//            slow to wake it;
//   cpu      the updater's CPU time per second of wall time over the run.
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
  Clock::time_point writingStart{};
  Clock::time_point end{};
  Clock::duration pauses{};  // the fixed flushes and the write-setup wait
  double cpuStart = 0;
  double cpuEnd = 0;
  uint64_t writingBytesStart = 0;
  uint64_t writingBytesEnd = 0;
};

// Counts the bytes the updater sent, and those it read: every byte the
// radio sent.
class LineCounter : public WireObserver {
 public:
  void bytesSent(std::span<const uint8_t> bytes) override { sent += bytes.size(); }
  void bytesReceived(std::span<const uint8_t> bytes) override { read += bytes.size(); }
  uint64_t sent = 0;
  uint64_t read = 0;
};

struct Figures {
  double run = 0;           // s
  double line = 0;          // s
  double ratio = 0;         // (run - fixed pauses) / line
  double writing = 0;       // writing time / its line time
  double waitMedianUs = 0;  // the radio's wait for the next frame, median
  double waited = 0;        // the radio's waits / the writing's line time
  double late = 0;          // the answers' lateness / the writing's line time
  double cpu = 0;           // CPU s per wall s
};

const char* NameOf(Processor target) { return target == Processor::SubCpu ? "SUB CPU" : "IF DSP"; }

void Observe(SeqRunner& runner, const LineCounter& line, RunTimes& times) {
  auto last = Clock::now();
  uint64_t sentBefore = 0;
  bool accessCodeSent = false;
  runner.onTick = [&times, &line, last, sentBefore, accessCodeSent](SequencerState before,
                                                                    SequencerState after) mutable {
    const auto now = Clock::now();
    if (after == SequencerState::PrepareSelection && before != after) {
      times.start = now;
      times.cpuStart = CpuSeconds();
    }
    if (before == SequencerState::AwaitFlashPrepared && before != after) {
      times.writingStart = now;
      times.writingBytesStart = line.read;
    }
    if (after == SequencerState::AwaitRestart && before != after) {
      times.end = now;
      times.cpuEnd = CpuSeconds();
      times.writingBytesEnd = line.read;
    }
    // Ticks that flush (100 ms) or wait for the loader's setup (300 ms),
    // and those up to the access code, which goes out when the selection
    // byte's 100 ms repeat has run out.
    const bool accessCodeWait = before == SequencerState::SendAccessCode && !accessCodeSent;
    if (before == SequencerState::PrepareSelection || before == SequencerState::PrepareFlash ||
        before == SequencerState::AwaitFlashPrepared || accessCodeWait) {
      times.pauses += now - last;
    }
    if (accessCodeWait && line.sent != sentBefore) accessCodeSent = true;
    sentBefore = line.sent;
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
  LineCounter line;
  runner.sequencer().setWireObserver(&line);
  RunTimes times;
  Observe(runner, line, times);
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
  const double writingLine = static_cast<double>(times.writingBytesEnd - times.writingBytesStart) * kByteSeconds;
  f.writing = Seconds(times.end - times.writingStart) / writingLine;
  const char* sim = FirmwareSet::SimName(target);
  f.waitMedianUs = static_cast<double>(radio.TargetStat(sim, "frame_wait_median_us"));
  f.waited = static_cast<double>(radio.TargetStat(sim, "frame_wait_us")) * 1e-6 / writingLine;
  f.late = static_cast<double>(radio.TargetStat(sim, "answer_late_us")) * 1e-6 / writingLine;
  f.cpu = (times.cpuEnd - times.cpuStart) / f.run;
  return f;
}

// The line --one prints and --beside reads.
constexpr const char* kResultFormat = "result %lf %lf %lf %lf %lf %lf %lf %lf";
constexpr int kResultFields = 8;

std::optional<Figures> MeasureInOther(const QString& other, Processor target, int latencyMs) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(other, {"--one", QString::number(static_cast<int>(target)), QString::number(latencyMs)});
  if (!process.waitForFinished(kOtherBuildTimeoutMs) || process.exitCode() != 0) return std::nullopt;
  for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
    Figures f;
    if (std::sscanf(line.constData(), kResultFormat, &f.run, &f.line, &f.ratio, &f.writing, &f.waitMedianUs,
                    &f.waited, &f.late, &f.cpu) == kResultFields)
      return f;
  }
  return std::nullopt;
}

void PrintRow(const char* target, int latencyMs, const char* build, const std::optional<Figures>& f) {
  std::printf("%-8s %4d ms  %-6s", target, latencyMs, build);
  if (!f) {
    std::printf("  failed\n");
    return;
  }
  std::printf("%7.3f %7.3f %7.4f %8.4f %8.0f %8.2f %% %6.2f %% %6.2f %%\n", f->run, f->line, f->ratio, f->writing,
              f->waitMedianUs, 100 * f->waited, 100 * f->late, 100 * f->cpu);
}

// Every target at every latency; with another build, its run of the same
// case right before this build's, so that both see the same load.
bool MeasureAll(const std::optional<QString>& other) {
  std::printf("%-8s %7s  %-6s%7s %7s %7s %8s %8s %10s %8s %8s\n", "target", "latency", "build", "run s", "line s",
              "ratio", "writing", "wait us", "waited", "late", "cpu");
  bool ok = true;
  for (const Processor target : kTargets) {
    for (const int latencyMs : kLatenciesMs) {
      if (other) {
        const std::optional<Figures> before = MeasureInOther(*other, target, latencyMs);
        ok = ok && before;
        PrintRow(NameOf(target), latencyMs, "other", before);
      }
      const std::optional<Figures> now = Measure(target, latencyMs);
      ok = ok && now;
      PrintRow(NameOf(target), latencyMs, "this", now);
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
    std::printf(kResultFormat, f->run, f->line, f->ratio, f->writing, f->waitMedianUs, f->waited, f->late, f->cpu);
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
