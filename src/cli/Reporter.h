#pragma once

#include <QJsonObject>
#include <cstdint>
#include <string>
#include <vector>

#include "discovery/RadioFinder.h"
#include "sequencer/Event.h"
#include "sequencer/FailureRecord.h"
#include "sequencer/Processor.h"
#include "update/Screen.h"
#include "update/VersionTable.h"

// Everything zr5310-update tells the user, in one of three styles: a
// terminal (progress redrawn on one line per processor), plain lines (a
// progress line per 10 %), or JSON (one object per line, for programs).
// Failures go to standard error in every style.
class Reporter {
 public:
  enum class Style { Terminal, Plain, Json };

  explicit Reporter(Style style) : style_(style) {}

  Style style() const { return style_; }
  // A screen's text; `failure` puts it on standard error.
  void screen(Screen screen, const std::vector<std::string>& lines, bool failure);
  // A failure event carries what ended the run, and its line goes to
  // standard error.
  void event(Event event, Processor target, const FailureRecord* failure = nullptr);
  // progress 0..255 of the processor being written, the bytes sent for it
  // and the seconds since its writing began.
  void progress(Processor processor, int32_t progress, uint64_t bytes, double seconds);
  void versions(const std::vector<VersionRow>& rows);
  void device(const RadioFinder::Device& device, const std::string& path, bool isRadio);
  // The history of updates kept in `file`, newest first; every text in it
  // is shown escaped, as the file may hold anything.
  void history(const std::vector<QJsonObject>& entries, const std::string& file);
  void warning(const std::string& text);
  // Ends a progress line the terminal is still redrawing.
  void endLine();

 private:
  Style style_;
  int lastTenth_ = -1;
  bool lineOpen_ = false;
};

// The failure's fields as one JSON object: bytes as numbers (null for
// none), the system's error as its code and message (null for none).
std::string failureJson(const FailureRecord& failure);
