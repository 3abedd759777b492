#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sequencer/TargetTable.h"

// One session of the fault soak: a start state and one fault drawn from the
// session's own seed, the faulted run, resume runs on a radio left as the
// previous one was but without the fault, and the flash check at the end.
namespace soak {

// Frames of one run of each processor on a blank radio, end frame included,
// as the simulated radio numbers them for its frame faults.
class FrameCounts {
 public:
  int Of(Processor target) const { return byTarget_[processorIndex(target)]; }
  void Set(Processor target, int frames) { byTarget_[processorIndex(target)] = frames; }
  bool Ok() const;
  // "1078,6173,..." in target order, for the worker's command line.
  QString ToText() const;
  static std::optional<FrameCounts> FromText(const QString& text);

 private:
  std::array<int, kProcessorCount> byTarget_{};
};

enum class FaultKind : int {
  kRefusedFrame,
  kSilentFrame,
  kVanish,
  kVanishForGood,
  kWrongChecksum,
  kRefusedAccess,
};
inline constexpr int kFaultKinds = 6;

const char* KindName(FaultKind kind);

struct Fault {
  FaultKind kind = FaultKind::kRefusedFrame;
  Processor target = Processor::None;  // the processor whose frame it hits; None for the others
  int frame = 0;   // from 1 in a run of that processor

  QStringList SimOptions() const;
  std::string Describe() const;
};

struct SessionPlan {
  int index = 0;
  uint64_t seed = 0;            // drawn from the soak's seed and the index
  std::vector<Processor> preloaded;  // processors holding the carried firmware at the start
  Fault fault;

  static SessionPlan Draw(uint64_t soakSeed, int index, const FrameCounts& frames);
  std::string Describe() const;
};

enum class Outcome : int { kCompleted, kNotCompleted, kHarnessError };

struct SessionResult {
  int index = 0;
  FaultKind kind = FaultKind::kRefusedFrame;
  bool fired = false;
  bool traced = false;         // the faulted radio's trace shows the fault
  Outcome outcome = Outcome::kHarnessError;
  int resumes = 0;             // runs after the faulted one, the completing one included
  std::string flashDiffers;    // what differs from the carried firmware at the end
  std::string recordLeft;      // processors still recorded unfinished at the end
  std::string story;           // every run's events and what the radio saw

  // A session not played yet: its plan told, no outcome.
  static SessionResult Unplayed(const SessionPlan& plan);

  bool SilentCorruption() const { return outcome == Outcome::kCompleted && !flashDiffers.empty(); }
  bool Bad() const { return outcome != Outcome::kCompleted || SilentCorruption(); }

  // One line on the worker's standard output.
  std::string ToLine() const;
  static std::optional<SessionResult> FromLine(const QString& line);
};

// At most this many resume runs after the faulted one.
inline constexpr int kMaxResumes = 5;

// Updates a blank radio once and counts each processor's frames; empty
// (and why) when the update did not complete or left other bytes.
std::optional<FrameCounts> MeasureFrames(std::string& why);

// keepDir: when set, the session's port directory (radio traces, record)
// stays there.
SessionResult RunSession(const SessionPlan& plan, const QString& keepDir = {});

}  // namespace soak
