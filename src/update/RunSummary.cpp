/*
 * Gathers what one run did and turns it into its history entry: versionsRead keeps the radio's
 * first version reading, writingBegan and writingEnded move the processor under way into the
 * written list, and entry builds the JSON object from these with the outcome and a time the caller
 * supplies.
 */
#include "update/RunSummary.h"

#include <QJsonArray>
#include <QString>

#include "update/FailureFields.h"

void RunSummary::versionsRead(const std::vector<VersionRow>& rows) {
  if (!versions_) versions_ = rows;
}

void RunSummary::writingBegan(Processor processor) {
  // Beginning a processor closes the one before it, so a run that goes straight from one processor
  // to the next still lists both.
  writingEnded();
  writing_ = processor;
}

void RunSummary::writingEnded() {
  if (writing_) written_.push_back(*writing_);
  writing_.reset();
}

QJsonObject RunSummary::entry(const RunOutcome& outcome, const QString& time) const {
  QJsonArray versions;
  for (const VersionRow& row : versions_.value_or(std::vector<VersionRow>{}))
    versions.append(QJsonObject{{"processor", processorName(row.processor)},
                                {"version", QString::fromStdString(row.inRadio)},
                                {"verdict", verdictText(row.verdict)}});
  QJsonArray written;
  for (const Processor p : written_) written.append(processorName(p));
  QJsonObject entry{{"time", time},
                    {"outcome", outcomeName(outcome.kind)},
                    {"versions", versions},
                    {"written", written}};
  // The "failure" key appears only when a failure record ended the run.
  if (outcome.failure) entry["failure"] = failureFields(*outcome.failure);
  return entry;
}
