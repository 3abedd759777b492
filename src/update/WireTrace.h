#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "sequencer/Event.h"
#include "sequencer/FailureRecord.h"
#include "sequencer/SequencerState.h"
#include "serial/WireObserver.h"

// The opt-in trace of one run, for support: every byte sent and received
// (hex, one line per write and per read), every state change and every
// event, each line after the milliseconds since the trace began. Plain text;
// the file is created readable by its owner only. Only a front end asked
// for it makes one.
class WireTrace : public WireObserver {
 public:
  // Hears, once, that a line could not be written (a full disk): the trace
  // is incomplete from there on.
  using LossHandler = std::function<void(const std::string&)>;

  // Creates the file with mode 0600, or empties a regular file of the user;
  // refuses anything else (createPrivateFile). isOpen tells.
  explicit WireTrace(const std::string& path, LossHandler lost = {});
  ~WireTrace() override;
  WireTrace(const WireTrace&) = delete;
  WireTrace& operator=(const WireTrace&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  // Why the file could not be made (empty when it was).
  const std::string& error() const { return error_; }

  void bytesSent(std::span<const uint8_t> bytes) override;
  void bytesReceived(std::span<const uint8_t> bytes) override;
  void stateChanged(SequencerState state);
  void event(Event event);
  // What ended a failed run, as its one line.
  void failure(const FailureRecord& failure);
  void note(const std::string& text);

 private:
  void line(const char* kind, const std::string& text);
  // "[count] hex bytes" of one write or read.
  void bytesLine(const char* direction, std::span<const uint8_t> bytes);
  static std::string hex(std::span<const uint8_t> bytes);

  std::string path_;
  LossHandler lost_;
  std::FILE* file_ = nullptr;
  std::string error_;
  bool incomplete_ = false;
  std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
};
