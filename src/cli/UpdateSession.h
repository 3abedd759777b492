#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "cli/CommandLine.h"
#include "cli/ExitCode.h"
#include "cli/InterruptWatch.h"
#include "cli/Reporter.h"
#include "serial/SerialPort.h"
#include "serial/WireObserver.h"
#include "update/UpdateDriver.h"

class AppEnvironment;
class WireTrace;

// One run of `versions` or `update`: the shared driver ticked with the
// pause it asks for between ticks (one that ends when the radio's bytes
// come), its screens told through the reporter, the questions
// answered from the command line or the terminal, Ctrl-C handled. Counts
// the bytes sent for the progress and passes them on to the trace.
class UpdateSession : public WireObserver {
 public:
  UpdateSession(const CommandLine& line, int port, Reporter& reporter, AppEnvironment& environment,
                WireTrace* trace);
  ~UpdateSession() override;

  ExitCode run();

  void bytesSent(std::span<const uint8_t> bytes) override;
  void bytesReceived(std::span<const uint8_t> bytes) override;

 private:
  void onScreen(Screen screen);
  void onOutcome(const RunOutcome& outcome);
  void onEvent(Event event);
  // The question on view: answered, or the run ends declined.
  void answer(Screen question);
  bool userSaysYes(Screen question);
  void showVersions();
  void decline(const std::string& why);
  // True when the run must stop now.
  bool handleInterrupts();
  void reportProgress();

  const CommandLine& line_;
  Reporter& reporter_;
  WireTrace* trace_;
  SerialPort port_;  // the radio's; it outlives the driver that talks through it
  std::unique_ptr<UpdateDriver> driver_;
  InterruptWatch interrupts_;
  std::optional<Screen> question_;
  std::optional<ExitCode> exitCode_;  // once the run has ended
  std::optional<std::chrono::steady_clock::time_point> warnedAt_;
  std::chrono::steady_clock::time_point writingSince_;
  uint64_t bytesSent_ = 0;
  int32_t lastProgress_ = -1;
};
