#pragma once

#include <QJsonObject>
#include <sstream>
#include <string>

#include "sequencer/FailureRecord.h"
#include "sequencer/Processor.h"

// "Event::ConfirmUpdate" -> "ConfirmUpdate": JSON names the value.
template <typename T>
std::string valueName(T value) {
  std::ostringstream text;
  text << value;
  const std::string name = text.str();
  const auto colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

// "SUB CPU", or "" for None, Refused and numbers without a processor.
const char* processorName(Processor p);

// The failure's fields, for --json and the history: bytes as numbers (null
// for none), the system's error as its code and message (null for none),
// and the plain line.
QJsonObject failureFields(const FailureRecord& failure);
