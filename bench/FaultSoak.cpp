// Fault soak: many seeded sessions, each a start state and one fault of the
// simulated radio, then resume runs until the update completes; every
// completed session's flash must equal the carried firmware. Sessions run
// side by side in worker processes (the program started again with
// --worker), each with a port directory of its own.
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "BenchClock.h"
#include "SoakSession.h"
#include "update/SeqRunner.h"

namespace {

using bench::Clock;
using bench::Seconds;
using soak::FaultKind;
using soak::FrameCounts;
using soak::Outcome;
using soak::SessionPlan;
using soak::SessionResult;

// Exit codes: 0 when every session completed with a matching flash, 1 when any session was not
// completed or its flash differs, and 2 for bad arguments, a worker started without --frames or
// --only, or frame counts that could not be measured.
constexpr int kExitGood = 0;
constexpr int kExitBad = 1;
constexpr int kExitUsage = 2;
// Six runs of up to ten minutes each, and some slack: past this a worker hangs.
constexpr int kWorkerLimitMs = 65 * 60 * 1000;

// Printed to standard output for --help and to standard error when parsing fails.
const char* const kUsage =
    "usage: fault_soak [--sessions N] [--seed S] [--jobs J] [--only K [--keep DIR]]\n"
    "  --sessions N  sessions to run (default 20)\n"
    "  --seed S      the soak's seed; session K draws from S and K (default 1)\n"
    "  --jobs J      sessions side by side (default 4)\n"
    "  --only K      run session K of seed S alone and print its story\n"
    "  --keep DIR    with --only: keep the port directory (radio traces, record) in DIR\n";

// The parent sets worker and frames itself when it starts a worker (see LaunchNext); a user can
// give them too.
struct Options {
  int sessions = 20;
  uint64_t seed = 1;
  int jobs = 4;
  std::optional<int> only;
  QString keep;
  bool worker = false;  // internal: run one session and print its result line
  QString frames;       // internal: the frame counts the parent measured
};

// Accepts both "--name=value" and "--name value"; the second form moves i past the value. If the
// name is last with no value after it, this returns false, so parsing falls through to the
// unknown-argument branch and fails.
bool TakeValue(const QStringList& args, int& i, const QString& name, QString& value) {
  const QString arg = args[i];
  if (arg.startsWith(name + "=")) {
    value = arg.mid(name.size() + 1);
    return true;
  }
  if (arg != name || i + 1 >= args.size()) return false;
  value = args[++i];
  return true;
}

// Starts at 1 to skip the program path, and stops at the first bad argument; a later option
// overrides an earlier one of the same name.
bool ParseOptions(const QStringList& args, Options& o) {
  bool ok = true;
  for (int i = 1; i < args.size() && ok; ++i) {
    QString v;
    if (args[i] == "--worker") {
      o.worker = true;
    } else if (TakeValue(args, i, "--sessions", v)) {
      o.sessions = v.toInt(&ok);
      ok = ok && o.sessions > 0;
    } else if (TakeValue(args, i, "--seed", v)) {
      // Base 0 lets the seed be written in hex ("0x1f") or octal ("017") as well as decimal.
      o.seed = v.toULongLong(&ok, 0);
    } else if (TakeValue(args, i, "--jobs", v)) {
      o.jobs = v.toInt(&ok);
      ok = ok && o.jobs > 0;
    } else if (TakeValue(args, i, "--only", v)) {
      o.only = v.toInt(&ok);
      ok = ok && *o.only >= 0;
    } else if (TakeValue(args, i, "--keep", v)) {
      o.keep = v;
    } else if (TakeValue(args, i, "--frames", v)) {
      o.frames = v;
    } else {
      ok = false;
    }
  }
  // --keep is accepted only together with --only, since only a single session has one port
  // directory to keep.
  return ok && (o.keep.isEmpty() || o.only);
}

// ---- Worker: one session ----

int RunWorker(const Options& o) {
  // Without frame counts or an index the worker prints no result line, so the parent reports it
  // through Lost as "exit 2".
  const std::optional<FrameCounts> frames = FrameCounts::FromText(o.frames);
  if (!frames || !o.only) return kExitUsage;
  // The same seed, index and frame counts draw the same plan in the worker as in the parent's Lost
  // and in a later --only replay.
  const SessionPlan plan = SessionPlan::Draw(o.seed, *o.only, *frames);
  // The result line on standard output is the worker's only way to return its result; its standard
  // error is forwarded to the terminal.
  std::printf("%s\n", soak::RunSession(plan, o.keep).ToLine().c_str());
  return kExitGood;
}

// ---- Parent: workers side by side ----

class WorkerPool {
 public:
  // Runs sessions as child processes, at most jobs at a time, inside a local event loop. It keeps
  // references to the options and frame counts, so both must outlive the pool, as they do in
  // RunSoak.
  WorkerPool(const Options& o, const FrameCounts& frames) : options_(o), frames_(frames) {}

  // Results arrive in finish order; the sort puts them back in index order for the figures and
  // stories.
  std::vector<SessionResult> Run(std::vector<int> indices) {
    pending_ = std::move(indices);
    // Reversed so that pop_back in LaunchNext hands out indices in their given order.
    std::reverse(pending_.begin(), pending_.end());
    total_ = pending_.size();
    start_ = Clock::now();
    while (running_ < options_.jobs && !pending_.empty()) LaunchNext();
    // With no indices nothing was launched and nothing would ever quit the loop, so exec is
    // entered only when a worker runs.
    if (running_ > 0) loop_.exec();
    std::sort(results_.begin(), results_.end(),
              [](const SessionResult& a, const SessionResult& b) { return a.index < b.index; });
    return results_;
  }

 private:
  void LaunchNext() {
    const int index = pending_.back();
    pending_.pop_back();
    // The process has no Qt parent; Collect frees it with deleteLater.
    auto* worker = new QProcess;
    worker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{"--worker", "--seed", QString::number(options_.seed), "--only",
                     QString::number(index), "--frames", frames_.ToText()};
    if (!options_.keep.isEmpty()) args << "--keep" << options_.keep;
    QObject::connect(worker, &QProcess::finished,
                     [this, worker, index] { Collect(worker, index); });
    // The timer uses the worker as its context, so it is dropped once the worker is deleted. A
    // kill still emits finished, so Collect handles a hung worker, and Lost reports it as crashed.
    QTimer::singleShot(kWorkerLimitMs, worker, [worker] { worker->kill(); });
    ++running_;
    // Starts this same program again, where the --worker argument routes it to RunWorker.
    worker->start(QCoreApplication::applicationFilePath(), args);
  }

  // Only the first line that parses as a result counts; anything else on standard output is
  // ignored. The next worker is launched before running_ is tested, so the loop quits only when
  // nothing is pending and nothing is running. With 4 jobs and 20 sessions, each of the first 16
  // finishes starts another, and the last four bring running_ down to 0.
  void Collect(QProcess* worker, int index) {
    std::optional<SessionResult> result;
    for (const QByteArray& line : worker->readAllStandardOutput().split('\n')) {
      if (!result) result = SessionResult::FromLine(QString::fromUtf8(line));
    }
    if (!result) result = Lost(worker, index);
    worker->deleteLater();
    --running_;
    results_.push_back(*result);
    Progress(*result);
    if (!pending_.empty()) LaunchNext();
    if (running_ == 0) loop_.quit();
  }

  // A worker that gave no result line: the session counts as not completed.
  SessionResult Lost(const QProcess* worker, int index) const {
    // Redraws the plan only to fill in the kind and story of a session whose worker gave nothing
    // back.
    const SessionPlan plan = SessionPlan::Draw(options_.seed, index, frames_);
    SessionResult result = SessionResult::Unplayed(plan);
    const std::string end = worker->exitStatus() == QProcess::CrashExit
                                ? std::string("crashed")
                                : "exit " + std::to_string(worker->exitCode());
    result.story += " | harness: the worker ended without a result (" + end + ")";
    return result;
  }

  void Progress(const SessionResult& r) const {
    // SilentCorruption is tested before the outcome, so its label takes precedence over the
    // outcome's.
    const char* outcome = r.SilentCorruption() ? "COMPLETED WITH A DIFFERENT FLASH"
                          : r.outcome == Outcome::kCompleted ? "completed"
                          : r.outcome == Outcome::kNotCompleted ? "NOT COMPLETED"
                                                                : "HARNESS ERROR";
    std::printf("[%4zu/%zu %6.0f s] session %d, %s: %s, %s after %d resume run(s)\n",
                results_.size(), total_, Seconds(Clock::now() - start_), r.index,
                soak::KindName(r.kind), r.fired ? "fired" : "never fired", outcome, r.resumes);
    std::fflush(stdout);
  }

  const Options& options_;
  const FrameCounts& frames_;
  std::vector<int> pending_;
  std::vector<SessionResult> results_;
  size_t total_ = 0;
  int running_ = 0;
  Clock::time_point start_;
  // Run blocks in this loop until Collect calls quit.
  QEventLoop loop_;
};

// ---- Figures ----

struct Tally {
  // Counts for one fault kind or for all kinds. Resumes and corruption are summed only over
  // completed sessions, and harnessErrors is a subset of notCompleted.
  int sessions = 0;
  int fired = 0;
  int traced = 0;
  int completed = 0;
  int resumeSum = 0;
  int resumeMax = 0;
  int notCompleted = 0;  // the harness's own failures included
  int harnessErrors = 0;
  int corrupt = 0;
  int recordLeft = 0;

  void Add(const SessionResult& r) {
    ++sessions;
    // The bools add as 0 or 1.
    fired += r.fired;
    traced += r.traced;
    if (r.outcome == Outcome::kCompleted) {
      ++completed;
      resumeSum += r.resumes;
      resumeMax = std::max(resumeMax, r.resumes);
      corrupt += r.SilentCorruption();
      recordLeft += !r.recordLeft.empty();
    } else {
      ++notCompleted;
      harnessErrors += r.outcome == Outcome::kHarnessError;
    }
  }
};

void PrintHeader() {
  std::printf("\n%-18s %8s %6s %7s %6s %9s %12s %11s %9s %8s %8s %8s\n", "fault kind",
              "sessions", "fired", "traced", "never", "completed", "resumes mean", "resumes max",
              "not done", "harness", "differs", "recorded");
}

void PrintRow(const char* name, const Tally& t) {
  // The mean is taken over completed sessions only, and is 0 when none completed so nothing is
  // divided by zero. For example, resumeSum 7 over 4 completed gives 1.75.
  const double mean = t.completed > 0 ? double(t.resumeSum) / t.completed : 0.0;
  // The "never" column is the sessions in which the fault neither failed a run nor showed in the
  // trace.
  std::printf("%-18s %8d %6d %7d %6d %9d %12.2f %11d %9d %8d %8d %8d\n", name, t.sessions,
              t.fired, t.traced, t.sessions - t.fired, t.completed, mean, t.resumeMax,
              t.notCompleted, t.harnessErrors, t.corrupt, t.recordLeft);
}

Tally PrintFigures(const std::vector<SessionResult>& results) {
  // Keyed by the kind's integer value, so rows come out in enum order and only kinds that were
  // drawn get a row.
  std::map<int, Tally> byKind;
  Tally total;
  for (const SessionResult& r : results) {
    byKind[static_cast<int>(r.kind)].Add(r);
    total.Add(r);
  }
  PrintHeader();
  for (const auto& [kind, tally] : byKind) {
    PrintRow(soak::KindName(static_cast<FaultKind>(kind)), tally);
  }
  PrintRow("total", total);
  std::printf(
      "\nfired: the faulted run failed or the radio's trace shows the fault; traced: the trace\n"
      "  shows it; never: neither.\n"
      "resumes: runs after the faulted one up to the completing one\n"
      "  (0: the faulted run completed);\n"
      "not done: not completed within %d resume runs (harness: of those, the harness failed).\n"
      "differs: completed with a flash that differs from the carried firmware (must be 0).\n"
      "recorded: completed with processors still in the record of unfinished processors.\n",
      soak::kMaxResumes);
  return total;
}

void PrintStories(const std::vector<SessionResult>& results, const Options& o, bool all) {
  for (const SessionResult& r : results) {
    // A full soak prints stories only for bad sessions and for completed ones that left processors
    // in the record; --only prints its single story always.
    if (!all && !r.Bad() && r.recordLeft.empty()) continue;
    std::printf("\nsession %d (seed %llu): %s\n  replay: %s --seed %llu --only %d\n", r.index,
                static_cast<unsigned long long>(o.seed), r.story.c_str(),
                qPrintable(QCoreApplication::applicationFilePath()),
                static_cast<unsigned long long>(o.seed), r.index);
  }
}

int RunSoak(const Options& o) {
  const Clock::time_point start = Clock::now();
  std::string why;
  // A fault-free run of a blank radio gives the frame counts every worker needs to draw its
  // fault's frame, so nothing runs without them.
  const std::optional<FrameCounts> frames = soak::MeasureFrames(why);
  if (!frames) {
    std::fprintf(stderr, "fault_soak: cannot measure the frames of a run: %s\n", why.c_str());
    return kExitUsage;
  }
  std::printf("frames of a blank radio's run (MAIN, CONTROLLER, SUB, DV DSP, IF DSP): %s\n",
              qPrintable(frames->ToText()));
  std::printf("seed %llu, %d session(s), %d job(s)\n", static_cast<unsigned long long>(o.seed),
              o.only ? 1 : o.sessions, o.jobs);
  std::fflush(stdout);
  std::vector<int> indices;
  // A single --only session still goes through a worker process, just as in a full soak.
  if (o.only) {
    indices.push_back(*o.only);
  } else {
    for (int i = 0; i < o.sessions; ++i) indices.push_back(i);
  }
  const std::vector<SessionResult> results = WorkerPool(o, *frames).Run(indices);
  const Tally total = PrintFigures(results);
  PrintStories(results, o, o.only.has_value());
  std::printf("\nwall time %.0f s with %d job(s)\n", Seconds(Clock::now() - start), o.jobs);
  // Sessions that merely left processors recorded do not fail the soak.
  return total.corrupt == 0 && total.notCompleted == 0 ? kExitGood : kExitBad;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt is set up before any QProcess, QTimer or QEventLoop is used.
  EnsureQtApp();
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  // --help anywhere on the command line wins over every other argument.
  if (args.contains("--help")) {
    std::fputs(kUsage, stdout);
    return kExitGood;
  }
  Options options;
  if (!ParseOptions(args, options)) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  return options.worker ? RunWorker(options) : RunSoak(options);
}
