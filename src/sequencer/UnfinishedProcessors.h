#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "sequencer/TargetTable.h"

// The processors whose writing has begun and whose check-sum the radio has
// not confirmed yet. The radio reads each version from its own flash, and
// the version sits in the first blocks written, so a processor cut short
// can report the carried version: this record, kept across runs, is what
// makes the next run write it again.
//
// The record lives in a small text file, replaced atomically on every
// change. When its own place cannot be written, a second place takes it,
// and every run reads both; when neither can be written, adding a processor
// fails, and the processor must not be written. A file that cannot be read
// or understood counts as every processor unfinished (a full rewrite is
// slow, a skipped one fatal). The radio reports no serial number, so a
// record applies to whichever radio is connected next.
class UnfinishedProcessors {
 public:
  // Receives a one-line explanation when the file cannot be read or written.
  using NoticeHandler = std::function<void(const std::string&)>;

  // Where the record is kept: its own file, and the file that takes it when
  // the first cannot be written. An empty path is no place.
  struct Places {
    std::filesystem::path file;
    std::filesystem::path fallback;
  };

  // zr5310-firmup/unfinished-processors in the user's state folder
  // ($XDG_STATE_HOME or ~/.local/state on Linux, the local application data
  // folder on Windows); empty when the system names none.
  static std::filesystem::path defaultFile();
  // .zr5310-firmup-unfinished-processors in the user's home folder ($HOME on
  // Linux, the profile folder on Windows): outside the state folder, so that
  // a state folder the user cannot write does not take it along; empty when
  // the system names none.
  static std::filesystem::path fallbackFile();
  static Places defaultPlaces() { return {defaultFile(), fallbackFile()}; }

  // Reads both files (an absent file records nothing).
  UnfinishedProcessors(Places places, NoticeHandler notice);

  // None, Refused and numbers without a processor are never recorded.
  bool contains(Processor target) const;
  // Both write the record at once when it changes. add returns whether a
  // file the next run reads now holds the target (or already did); when it
  // is false, the notice has said why, and nothing may be written to the
  // target's flash.
  bool add(Processor target);
  void remove(Processor target);

 private:
  using Found = std::array<bool, kProcessorCount>;  // in update order

  // The file's content: a first line that identifies it, then one
  // processor name a line.
  std::string format() const;
  static std::optional<Found> parse(const std::string& text);
  // Adds what the file records; one that cannot be read or understood
  // records every processor.
  void readFrom(const std::filesystem::path& file);
  // True when the record reached its own file or the fallback.
  bool save();
  void tell(const std::string& text) const;

  Places places_;
  NoticeHandler notice_;
  Found unfinished_{};
  bool durable_ = true;  // the files hold what this record holds
};
