#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "sequencer/TargetTable.h"

// The processors whose writing has begun and whose check-sum the radio has
// not confirmed yet. The radio reads each version from its own flash, and
// the version sits in the first blocks written, so a processor cut short
// can report the carried version: this record, kept across runs, is what
// makes the next run write it again.
//
// The record lives in a small text file, replaced atomically on every
// change. When the file cannot be written, the record is kept in memory for
// the rest of the run; a file that cannot be read or understood counts as
// every processor unfinished (a full rewrite is slow, a skipped one fatal).
// The radio reports no serial number, so a record applies to whichever
// radio is connected next.
class UnfinishedProcessors {
 public:
  // Receives a one-line explanation when the file cannot be read or written.
  using NoticeHandler = std::function<void(const std::string&)>;

  // zr5310-firmup/unfinished-processors in the user's state folder
  // ($XDG_STATE_HOME or ~/.local/state on Linux, the local application data
  // folder on Windows); empty when the system names none.
  static std::filesystem::path defaultFile();

  // Reads the file (an absent file is an empty record). An empty path keeps
  // the record in memory only.
  UnfinishedProcessors(std::filesystem::path file, NoticeHandler notice);

  // None, Refused and numbers without a processor are never recorded.
  bool contains(Processor target) const;
  // Both write the file at once when the record changes.
  void add(Processor target);
  void remove(Processor target);

 private:
  // The file's content: a first line that identifies it, then one
  // processor name a line.
  std::string format() const;
  void load();
  void save();
  void tell(const std::string& text) const;

  std::filesystem::path file_;
  NoticeHandler notice_;
  std::array<bool, kProcessorCount> unfinished_{};  // in update order
};
