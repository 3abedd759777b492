/*
 * Builds the JSON object that describes one update failure, turning enum values into short names,
 * absent numbers into null and a system error into its code and message.
 */
#include "update/FailureFields.h"

#include <QJsonValue>
#include <QString>

#include "sequencer/TargetTable.h"

namespace {

QJsonValue text(const std::string& value) { return QString::fromStdString(value); }

template <typename T>
QJsonValue numberOrNull(const std::optional<T>& value) {
  // Numbers are stored as qint64; an empty optional gives null, not 0.
  return value ? QJsonValue(static_cast<qint64>(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonValue systemErrorFields(const std::error_code& error) {
  // A zero error code counts as no error and gives null.
  if (!error) return QJsonValue::Null;
  return QJsonObject{{"code", error.value()}, {"message", text(error.message())}};
}

}  // namespace

const char* processorName(Processor p) {
  const TargetInfo* info = findTarget(p);
  // Processors without a table entry give an empty name, which keeps the field a string.
  return info != nullptr ? info->name : "";
}

QJsonObject failureFields(const FailureRecord& failure) {
  return {
      {"event", text(valueName(failure.event))},
      {"state", text(valueName(failure.state))},
      {"processor", processorName(failure.processor)},
      {"doing", text(failure.doing())},
      {"address", numberOrNull(failure.address)},
      {"cause", causeName(failure.cause)},
      {"expected", numberOrNull(failure.expected)},
      {"came", numberOrNull(failure.came)},
      {"waitedMs", static_cast<qint64>(failure.waitedMs)},
      {"systemError", systemErrorFields(failure.systemError)},
      {"line", text(failure.line())},
  };
}
