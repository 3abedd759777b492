#pragma once

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "sim/BootMonitor.h"
#include "sim/FlashBank.h"
#include "sim/FrameTurnaround.h"
#include "sim/OutputQueue.h"
#include "sim/PortEntry.h"
#include "sim/PseudoTerminal.h"
#include "sim/SimOptions.h"
#include "sim/SimStats.h"
#include "sim/Trace.h"

namespace sim {

// The running radio: its pseudo-terminal and port entry, the boot monitor
// behind them, restarts and returns, and what is written at exit.
class Simulator {
 public:
  explicit Simulator(SimOptions options);

  // Sets up, runs until SIGTERM or SIGINT, cleans up. The exit status.
  int run();

 private:
  using Clock = OutputQueue::Clock;

  bool setUp(std::string& error);
  bool appear(std::string& error);
  void vanish(const char* why);
  void loop(const sigset_t& waitMask);
  std::optional<std::chrono::nanoseconds> pollTimeout(Clock::time_point now) const;
  void serviceLine();
  void takeInput();
  // Counts bytes that came while the updater's terminal was not raw.
  void checkLine(long count);
  // 3 when the radio saw bytes no radio should see, unless allowed.
  int strayVerdict() const;
  void handle(BootMonitor::Outcome outcome);
  void sendDue();
  void finishRestart();
  bool tearDown();
  void say(const std::string& line) const;

  SimOptions options_;
  Clock::time_point start_ = Clock::now();
  Trace trace_;
  SimStats stats_;
  FlashBank flash_;
  BootMonitor monitor_;
  OutputQueue output_;
  FrameTurnaround turnaround_;
  PseudoTerminal pty_;
  PortEntry entry_;
  PseudoTerminal secondPty_;
  std::unique_ptr<PortEntry> secondEntry_;

  // A restarting processor leaves a while after its last echo is out, or at
  // once when the updater closes the port.
  bool leaving_ = false;
  std::optional<Clock::time_point> leaveAt_;
  std::optional<Clock::time_point> returnAt_;
};

}  // namespace sim
