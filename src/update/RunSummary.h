#pragma once

#include <QJsonObject>
#include <optional>
#include <vector>

#include "sequencer/Processor.h"
#include "update/RunOutcome.h"
#include "update/VersionTable.h"

// What one run did, gathered while it runs, for its entry in the history of
// updates: whether it reached the radio, the versions it read first, and
// the processors whose writing it finished. No byte of the wire is kept.
class RunSummary {
 public:
  // The sequencer was started on the radio's port.
  void reachedRadio() { reached_ = true; }
  bool hasReachedRadio() const { return reached_; }
  // The versions the radio reported; only the first reading of a run is kept,
  // so the entry shows what the radio held before it was written.
  void versionsRead(const std::vector<VersionRow>& rows);
  void writingBegan(Processor processor);
  // The processor being written was finished: the radio restarts, or the
  // next one begins, or the update ends.
  void writingEnded();

  // The entry: the time (UTC, ISO 8601), the outcome, the versions read, the
  // processors written and the failure record when one ended the run.
  QJsonObject entry(const RunOutcome& outcome, const QString& time) const;

 private:
  bool reached_ = false;
  std::optional<std::vector<VersionRow>> versions_;
  std::vector<Processor> written_;
  std::optional<Processor> writing_;
};
