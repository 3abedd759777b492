/*
 * Plans and plays one fault-soak session, and measures the frame counts the plans depend on. A
 * session's plan is drawn from a stream seeded by the soak seed and the index: a start state of
 * preloaded processors, a fault kind, and for frame faults a target and frame. Play runs the
 * update against a chain of simulated radios on one port directory, first with the fault and then
 * resuming from each stopped radio's flash dump until a run completes or kMaxResumes is reached.
 * The record of unfinished processors in that directory is all that consecutive runs share. A
 * SessionResult travels from worker to parent as one tagged JSON line.
 */
#include "SoakSession.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>

#include "sequencer/UnfinishedProcessors.h"
#include "update/FirmwareSet.h"
#include "update/SeqRunner.h"
#include "update/SimRadio.h"

namespace soak {
namespace {

constexpr int kPort = 7;
// How long a fresh sequencer may take to become idle before its run counts as not settled.
constexpr int kSettleMs = 10000;
// A blank radio takes well under a minute; side-by-side sessions on a busy
// machine get far more before a run counts as hung.
constexpr int kRunTimeoutMs = 600000;
// Lets the parent pick the result line out of anything else the worker prints.
constexpr const char* kResultTag = "result ";

// Indexed by the FaultKind value, so the order must match the enum.
constexpr const char* kKindNames[kFaultKinds] = {
    "refused frame", "silent frame", "vanish", "vanish, no return", "wrong check-sum",
    "refused access",
};

// Only these kinds strike a frame and get a target and frame; a wrong check-sum and a refused
// access leave both at their defaults.
bool HitsAFrame(FaultKind kind) {
  return kind == FaultKind::kRefusedFrame || kind == FaultKind::kSilentFrame ||
         kind == FaultKind::kVanish || kind == FaultKind::kVanishForGood;
}

QString FrameArgument(const Fault& fault) {
  // Gives the simulator's name for the target, a colon and the frame number.
  return QString("%1:%2").arg(FirmwareSet::SimName(fault.target)).arg(fault.frame);
}

// The line the radio's trace writes when the fault strikes.
QRegularExpression TraceMark(const Fault& fault) {
  // The parentheses are escaped, so this matches text such as " frame 12 (word): " in the trace.
  const QString frame = QString(" frame %1 \\(\\w+\\): ").arg(fault.frame);
  switch (fault.kind) {
    case FaultKind::kRefusedFrame: return QRegularExpression(frame + "refused on purpose");
    case FaultKind::kSilentFrame: return QRegularExpression(frame + "left unanswered");
    case FaultKind::kVanish:
    case FaultKind::kVanishForGood: return QRegularExpression(frame + "the radio vanishes");
    case FaultKind::kWrongChecksum: return QRegularExpression("check-sum .*refused on purpose");
    case FaultKind::kRefusedAccess: return QRegularExpression("access code \".*\" refused");
  }
  return {};
}

// Splits the soak's seed and the index into an unrelated stream per session
// (splitmix64), so that one session can be drawn again on its own.
uint64_t SessionSeed(uint64_t soakSeed, int index) {
  // Mixes the pair with the splitmix64 steps: the same pair always gives the same seed, and
  // neighbouring indices give unrelated ones.
  uint64_t z = soakSeed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(index) + 1;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

template <typename T>
const T& Pick(const std::vector<T>& from, std::mt19937_64& random) {
  // The vector must not be empty, or size() - 1 wraps around. Draw's use meets this: Others of a
  // proper subset is never empty, and Reachable keeps at least its first element.
  return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
}

// Blank, or a non-empty proper subset of the processors already written.
std::vector<Processor> DrawPreloaded(std::mt19937_64& random) {
  std::vector<Processor> preloaded;
  // Half of all sessions start from a blank radio.
  if (std::bernoulli_distribution(0.5)(random)) return preloaded;
  const int everyProcessor = (1 << kProcessorCount) - 1;
  // The mask runs from 1 to everyProcessor - 1, which leaves out both the empty set and the full
  // set. With five processors that is 1..30; mask 5 preloads the processors with indices 0 and 2.
  const int mask = std::uniform_int_distribution<int>(1, everyProcessor - 1)(random);
  for (const Processor t : kProcessors) {
    if (mask & (1 << processorIndex(t))) preloaded.push_back(t);
  }
  return preloaded;
}

std::vector<Processor> Others(const std::vector<Processor>& targets) {
  // The processors not in the list, in kProcessors order; for a start state these are the ones the
  // run still has to write.
  std::vector<Processor> others;
  for (const Processor t : kProcessors) {
    if (std::find(targets.begin(), targets.end(), t) == targets.end()) others.push_back(t);
  }
  return others;
}

// The processors a fault can hit in a run that writes these (in target
// order). A radio that never returns stays away after a restart off the bus
// too, so nothing written after the first such restart is reached.
std::vector<Processor> Reachable(const std::vector<Processor>& written, FaultKind kind) {
  // For example, with written [SUB, MAIN, IF DSP] and a vanish for good, the result is [SUB,
  // MAIN]; IF DSP is never reached.
  if (kind != FaultKind::kVanishForGood) return written;
  std::vector<Processor> reached;
  for (const Processor t : written) {
    reached.push_back(t);
    // The processors that restart off the bus: the radio's port vanishes.
    if (t == Processor::MainCpu || t == Processor::DvDsp) break;
  }
  return reached;
}

std::string Join(const std::vector<Event>& values, const char* separator) {
  std::ostringstream text;
  for (size_t i = 0; i < values.size(); ++i) text << (i == 0 ? "" : separator) << values[i];
  return text.str();
}

// What one run of the program did.
struct RunReport {
  std::vector<Event> events;
  bool settled = false;  // the sequencer reached idle before the run
  bool idle = false;     // and was idle again when the run ended

  bool Completed() const {
    // An empty event list never completes, and a failure event anywhere fails the run even if
    // Finished comes last.
    return settled && idle && !events.empty() && events.back() == Event::Finished &&
           std::none_of(events.begin(), events.end(), isFailureEvent);
  }
  std::string Describe() const {
    if (!settled) return "the sequencer never became idle";
    return "events [" + Join(events, " ") + "]" + (idle ? "" : ", not idle when the run ended");
  }
};

// A fresh sequencer, as a new start of the program: it shares only the
// record in the port directory with the runs before it.
RunReport RunProgram(const QString& portDir) {
  // If the sequencer never settles, the report keeps empty events, so Completed is false and
  // Describe names the cause.
  RunReport report;
  SeqRunner runner(portDir, kPort);
  report.settled = runner.SettleIdle(kSettleMs);
  if (!report.settled) return report;
  report.events = runner.Run(true, kRunTimeoutMs);
  report.idle = runner.sequencer().isIdle();
  return report;
}

// The radios of one session, one after the other on the same port.
class RadioChain {
 public:
  // Each radio replaces the one before it on the same port; only the current one is kept.
  explicit RadioChain(QString portDir) : portDir_(std::move(portDir)) {}

  // The first radio: the start state and the fault.
  bool StartFirst(const QStringList& options) { return StartNext(options); }
  // The next radio: the flash the stopped one left, no fault.
  bool StartFromDump() { return StartNext(current_->LoadsFromDump()); }
  bool stop() { return current_->stop(); }

  const SimRadio& Current() const { return *current_; }
  // Named after count_, so after each start this is the current radio's log: radio-1.log for the
  // faulted run, radio-2.log for the first resume.
  QString TracePath() const { return portDir_ + QString("/radio-%1.log").arg(count_); }

 private:
  // Requires a current radio when called from StartFromDump. count_ goes up before TracePath is
  // read so that each radio gets a log of its own. current_ is replaced even when the start fails.
  bool StartNext(const QStringList& options) {
    // The stopped radio keeps its dump until the next one has loaded it.
    auto next = std::make_unique<SimRadio>(portDir_, kPort);
    ++count_;
    const bool started = next->start(options + QStringList{"--log", TracePath()});
    current_ = std::move(next);
    return started;
  }

  QString portDir_;
  std::unique_ptr<SimRadio> current_;
  int count_ = 0;
};

bool TraceShows(const QString& tracePath, const QRegularExpression& mark) {
  QFile trace(tracePath);
  // A trace that is missing or cannot be read counts as not showing the fault.
  if (!trace.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  return mark.match(QString::fromUtf8(trace.readAll())).hasMatch();
}

std::string FlashDifferences(const QString& dumpDir) {
  // Compares every processor's dump and joins the differences with "; "; an empty result means all
  // of them match.
  std::string differences;
  for (const Processor t : kProcessors) {
    const std::string difference = FirmwareSet::Get().CompareFlash(dumpDir, t);
    if (!difference.empty()) differences += (differences.empty() ? "" : "; ") + difference;
  }
  return differences;
}

std::string RecordedProcessors(const QString& portDir) {
  // Reads the record file that runs of the sequencer keep in the port directory and names every
  // processor it still contains.
  const UnfinishedProcessors record({SeqRunner::RecordFile(portDir), {}}, {});
  std::string names;
  for (const Processor t : kProcessors) {
    if (record.contains(t)) names += (names.empty() ? "" : ", ") + std::string(findTarget(t)->name);
  }
  return names;
}

SessionResult HarnessError(SessionResult result, const std::string& what) {
  // Keeps the story so far and appends the harness failure to it.
  result.outcome = Outcome::kHarnessError;
  result.story += " | harness: " + what;
  return result;
}

// A completed session: the flash the last radio left against the carried
// firmware, and what the record still holds.
SessionResult Judge(SessionResult result, const SimRadio& lastRadio, const QString& portDir) {
  result.outcome = Outcome::kCompleted;
  // Only called after a completed run; the last radio's dump is the flash the session ended with.
  result.flashDiffers = FlashDifferences(lastRadio.DumpDir());
  result.recordLeft = RecordedProcessors(portDir);
  result.story += result.flashDiffers.empty() ? " | flash equals the carried firmware"
                                              : " | FLASH DIFFERS: " + result.flashDiffers;
  if (!result.recordLeft.empty()) result.story += " | still recorded: " + result.recordLeft;
  return result;
}

// The faulted run; then resume runs until one completes.
SessionResult Play(const SessionPlan& plan, const QString& portDir) {
  SessionResult result = SessionResult::Unplayed(plan);
  RadioChain radios(portDir);
  // The first radio's options come from LoadOptions over the processors not preloaded, followed by
  // the fault's simulator options.
  const QStringList start = FirmwareSet::Get().LoadOptions(Others(plan.preloaded));
  if (!radios.StartFirst(start + plan.fault.SimOptions())) {
    return HarnessError(result, "radio did not start");
  }
  RunReport run = RunProgram(portDir);
  if (!radios.stop()) return HarnessError(result, "radio did not stop cleanly");
  // The trace is checked right after the first stop, while TracePath still names the faulted
  // radio's log.
  result.traced = TraceShows(radios.TracePath(), TraceMark(plan.fault));
  // A run that failed counts as fired even when the trace lacks the mark. A completed run with no
  // mark, such as a fault whose frame was never reached, is "never fired".
  result.fired = result.traced || !run.Completed();
  result.story += " | faulted run: " + run.Describe() +
                  (result.traced ? ", fault in the trace" : ", fault not in the trace");
  // Each resume starts a fault-free radio from the previous radio's dump, with a fresh sequencer;
  // resumes counts these runs, up to kMaxResumes.
  while (!run.Completed() && result.resumes < kMaxResumes) {
    if (!radios.StartFromDump()) return HarnessError(result, "resumed radio did not start");
    run = RunProgram(portDir);
    ++result.resumes;
    if (!radios.stop()) return HarnessError(result, "resumed radio did not stop cleanly");
    result.story += " | resume " + std::to_string(result.resumes) + ": " + run.Describe();
  }
  if (!run.Completed()) {
    result.outcome = Outcome::kNotCompleted;
    return result;
  }
  return Judge(result, radios.Current(), portDir);
}

}  // namespace

bool FrameCounts::Ok() const {
  // Every count must be positive, since Draw picks a frame from 1 to the count, and a count of 0
  // would give an empty range.
  return std::all_of(byTarget_.begin(), byTarget_.end(), [](int n) { return n > 0; });
}

QString FrameCounts::ToText() const {
  // Comma-separated, in the same processor order that FromText reads back.
  QStringList parts;
  for (const int n : byTarget_) parts << QString::number(n);
  return parts.join(',');
}

std::optional<FrameCounts> FrameCounts::FromText(const QString& text) {
  const QStringList parts = text.split(',');
  // The text needs exactly one part per processor, so "3,4" or an empty string is rejected. Each
  // part is read at its processor's index, and a value that is not a number or is not positive
  // fails.
  if (parts.size() != static_cast<qsizetype>(kProcessorCount)) return std::nullopt;
  FrameCounts counts;
  for (const Processor t : kProcessors) {
    bool ok = false;
    counts.Set(t, parts[processorIndex(t)].toInt(&ok));
    if (!ok) return std::nullopt;
  }
  if (!counts.Ok()) return std::nullopt;
  return counts;
}

// The kind must be a valid FaultKind; the index is not checked.
const char* KindName(FaultKind kind) { return kKindNames[static_cast<int>(kind)]; }

QStringList Fault::SimOptions() const {
  // Translates the fault into the simulated radio's command-line options; frame faults name the
  // target and frame.
  switch (kind) {
    case FaultKind::kRefusedFrame: return {"--nak-frame", FrameArgument(*this)};
    case FaultKind::kSilentFrame: return {"--silent-frame", FrameArgument(*this)};
    case FaultKind::kVanish: return {"--vanish-at", FrameArgument(*this)};
    case FaultKind::kVanishForGood: return {"--vanish-at", FrameArgument(*this), "--no-return"};
    case FaultKind::kWrongChecksum: return {"--wrong-checksum"};
    case FaultKind::kRefusedAccess: return {"--refuse", "access"};
  }
  return {};
}

std::string Fault::Describe() const {
  return std::string(KindName(kind)) + " (" + SimOptions().join(' ').toStdString() + ")";
}

SessionPlan SessionPlan::Draw(uint64_t soakSeed, int index, const FrameCounts& frames) {
  SessionPlan plan;
  plan.index = index;
  plan.seed = SessionSeed(soakSeed, index);
  // Draws happen in a fixed order: preloaded set, then kind, then target and frame. Changing the
  // order or adding a draw changes every session drawn from a seed, so earlier replay commands no
  // longer reproduce their sessions.
  std::mt19937_64 random(plan.seed);
  plan.preloaded = DrawPreloaded(random);
  const int kind = std::uniform_int_distribution<int>(0, kFaultKinds - 1)(random);
  plan.fault.kind = static_cast<FaultKind>(kind);
  if (HitsAFrame(plan.fault.kind)) {
    plan.fault.target = Pick(Reachable(Others(plan.preloaded), plan.fault.kind), random);
    // A frame from 1 up to the count measured for that target in a fault-free run.
    plan.fault.frame = std::uniform_int_distribution<int>(1, frames.Of(plan.fault.target))(random);
  }
  return plan;
}

std::string SessionPlan::Describe() const {
  std::string names;
  for (const Processor t : preloaded) {
    names += (names.empty() ? "" : ",") + std::string(FirmwareSet::SimName(t));
  }
  const std::string start = names.empty() ? "blank radio" : "written before: " + names;
  return "start " + start + " | fault " + fault.Describe();
}

SessionResult SessionResult::Unplayed(const SessionPlan& plan) {
  SessionResult result;
  // Holds the plan's identity and story, for use before the session is played or when it cannot
  // be.
  result.index = plan.index;
  result.kind = plan.fault.kind;
  result.story = plan.Describe();
  return result;
}

std::string SessionResult::ToLine() const {
  const QJsonObject fields{
      {"index", index},
      {"kind", static_cast<int>(kind)},
      {"fired", fired},
      {"traced", traced},
      {"outcome", static_cast<int>(outcome)},
      {"resumes", resumes},
      {"flashDiffers", QString::fromStdString(flashDiffers)},
      {"recordLeft", QString::fromStdString(recordLeft)},
      {"story", QString::fromStdString(story)},
  };
  // Compact JSON keeps the result on one line, because the parent splits the worker's output at
  // newlines.
  return kResultTag + QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<SessionResult> SessionResult::FromLine(const QString& line) {
  if (!line.startsWith(kResultTag)) return std::nullopt;
  const QByteArray json = line.mid(QString(kResultTag).size()).toUtf8();
  const QJsonObject fields = QJsonDocument::fromJson(json).object();
  // A missing kind or outcome reads as -1 and is rejected, and so is text that is not JSON, since
  // it yields an empty object. Other missing fields fall back to 0, false or empty text.
  const int kind = fields.value("kind").toInt(-1);
  const int outcome = fields.value("outcome").toInt(-1);
  if (kind < 0 || kind >= kFaultKinds || outcome < 0 || outcome > int(Outcome::kHarnessError)) {
    return std::nullopt;
  }
  SessionResult result;
  result.index = fields.value("index").toInt();
  result.kind = static_cast<FaultKind>(kind);
  result.fired = fields.value("fired").toBool();
  result.traced = fields.value("traced").toBool();
  result.outcome = static_cast<Outcome>(outcome);
  result.resumes = fields.value("resumes").toInt();
  result.flashDiffers = fields.value("flashDiffers").toString().toStdString();
  result.recordLeft = fields.value("recordLeft").toString().toStdString();
  result.story = fields.value("story").toString().toStdString();
  return result;
}

std::optional<FrameCounts> MeasureFrames(std::string& why) {
  QTemporaryDir portDir;
  RadioChain radios(portDir.path());
  // Starts with no load options and no fault, so the run writes every processor.
  if (!FirmwareSet::Get().Ok() || !radios.StartFirst({})) {
    why = "the carried firmware could not be dumped or the radio did not start";
    return std::nullopt;
  }
  const RunReport run = RunProgram(portDir.path());
  if (!radios.stop() || !run.Completed()) {
    why = "the update of a blank radio did not complete: " + run.Describe();
    return std::nullopt;
  }
  // Even a completed run must leave the carried firmware in flash, or the counts are not trusted.
  why = FlashDifferences(radios.Current().DumpDir());
  if (!why.empty()) return std::nullopt;
  FrameCounts counts;
  for (const Processor t : kProcessors) {
    const char* name = FirmwareSet::SimName(t);
    const SimRadio& radio = radios.Current();
    // One run each, or the counts would add up several.
    if (radio.TargetStat(name, "runs") != 1) continue;
    // A processor's frames are its compare, write, check-sum and end frames.
    counts.Set(t, int(radio.TargetStat(name, "compare") + radio.TargetStat(name, "write") +
                      radio.TargetStat(name, "checksum") + radio.TargetStat(name, "end")));
  }
  // A skipped processor keeps a count that fails Ok, so one missing statistic rejects the whole
  // measurement.
  if (!counts.Ok()) why = "the radio's summary lacks frame counts";
  return counts.Ok() ? std::optional(counts) : std::nullopt;
}

SessionResult RunSession(const SessionPlan& plan, const QString& keepDir) {
  if (!FirmwareSet::Get().Ok()) {
    return HarnessError(SessionResult::Unplayed(plan), "the carried firmware could not be dumped");
  }
  if (!keepDir.isEmpty()) {
    // The keep directory is emptied first, so no record, dump or trace from an earlier run carries
    // into this session.
    QDir(keepDir).removeRecursively();
    QDir().mkpath(keepDir);
    return Play(plan, keepDir);
  }
  // The temporary port directory is removed when this function returns, after Play has finished
  // with it.
  QTemporaryDir portDir;
  if (!portDir.isValid()) {
    return HarnessError(SessionResult::Unplayed(plan), "no temporary port directory");
  }
  return Play(plan, portDir.path());
}

}  // namespace soak
