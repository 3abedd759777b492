#pragma once

#include <QStringList>

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "sim/BootMonitor.h"
#include "sim/FlashBank.h"
#include "sim/SimOptions.h"
#include "sim/SimStats.h"
#include "sim/Trace.h"
#include "support/ScriptedRadio.h"

// The simulated radio's boot loader run in this process behind a scripted
// radio: every byte the updater sends at the link speed goes to it, and its
// echo and answers come back on the test's clock. Its options are the
// simulated radio's own radio and fault options (--load, --older, --silent,
// --nak-frame...). A byte sent at another speed never reaches it: the
// radio's serial line takes no byte at a speed it does not run at.
class InProcessRadio {
 public:
  InProcessRadio(ScriptedRadio& line, const QStringList& options);
  ~InProcessRadio() { line_.setListener({}); }
  InProcessRadio(const InProcessRadio&) = delete;
  InProcessRadio& operator=(const InProcessRadio&) = delete;

  // The options were understood and every --load file was read.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const sim::SimStats& stats() const { return stats_; }
  // The counters of one processor by its name in the radio's options
  // ("main", "sub"...); those of MAIN CPU for a name it does not know.
  const sim::ProcessorStats& processorStats(const QString& name) const;
  // Hears each byte the boot loader took and what it put on the line for
  // it, echo first.
  void setTap(std::function<void(uint8_t byte, std::span<const uint8_t> out)> tap) { tap_ = std::move(tap); }

 private:
  void heard(uint8_t byte, uint32_t baudRate);

  ScriptedRadio& line_;
  sim::SimOptions options_;
  std::string error_;
  sim::Trace trace_;
  sim::SimStats stats_;
  sim::FlashBank flash_;
  std::unique_ptr<sim::BootMonitor> monitor_;
  std::function<void(uint8_t, std::span<const uint8_t>)> tap_;
  bool restarting_ = false;
};
