/*
 * Runs the simulated radio's boot loader in the test process, behind a ScriptedRadio. The
 * constructor parses the options as the command line would, loads the flash and starts a
 * BootMonitor at its menu. It then hooks heard and a close handler into the line. Any failure on
 * the way sets error_ and returns before monitor_ or the listener exist. From then on, each byte
 * the updater sends reaches heard, and the monitor's outcome decides what the line does next.
 */
#include "support/InProcessRadio.h"

#include <system_error>
#include <vector>

#include "sim/ProcessorTable.h"

namespace {

// The options as the simulated radio's command line takes them.
bool parseOptions(const QStringList& options, sim::SimOptions& parsed, std::string& error) {
  // A program name comes first as argv[0]. The words vector keeps the strings alive while argv
  // points into them.
  std::vector<std::string> words{"zr5310-sim"};
  for (const QString& option : options) words.push_back(option.toStdString());
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  // Only Parse::Run counts as success; any other result is treated as options not taken.
  return sim::SimOptions::parse(static_cast<int>(argv.size()), argv.data(), parsed, error) ==
         sim::SimOptions::Parse::Run;
}

}  // namespace

InProcessRadio::InProcessRadio(ScriptedRadio& line, const QStringList& options) : line_(line) {
  if (!parseOptions(options, options_, error_)) {
    if (error_.empty()) error_ = "options not taken";
    return;
  }
  // A failed load leaves monitor_ null and no listener set, with error_ filled by load.
  if (!flash_.load(options_.loads, trace_, error_)) return;
  monitor_ = std::make_unique<sim::BootMonitor>(flash_, options_.report, options_.faults, stats_, trace_);
  monitor_->toMenu();
  line_.setListener({[this](uint8_t byte, uint32_t baudRate) { heard(byte, baudRate); },
                     [this] {
                       ++stats_.lineCloses;
                       monitor_->lineClosed();
                       // A restarting processor is back in its boot menu by
                       // the time the updater opens the port again.
                       if (restarting_) monitor_->toMenu();
                       // The restart is over once the line closes, so bytes are heard again after
                       // the next open.
                       restarting_ = false;
                     }});
}

const sim::ProcessorStats& InProcessRadio::processorStats(const QString& name) const {
  const sim::Processor* processor = sim::ProcessorTable::byName(name.toStdString());
  // Processors are numbered from 1, so number 1 maps to index 0, the same slot an unknown name
  // falls back to.
  return stats_.processors[processor == nullptr ? 0 : processor->number - 1];
}

void InProcessRadio::heard(uint8_t byte, uint32_t baudRate) {
  // Bytes at another speed, or during a restart, are counted and go no further.
  if (baudRate != ScriptedRadio::kLinkBaud || restarting_) {
    ++stats_.ignoredBytes;
    return;
  }
  std::vector<uint8_t> out;
  const sim::BootMonitor::Outcome outcome = monitor_->receive(byte, out);
  stats_.bytesOut += out.size();
  if (tap_) tap_(byte, out);
  line_.deliver(out);
  switch (outcome) {
    case sim::BootMonitor::Outcome::Continue:
    case sim::BootMonitor::Outcome::RestartStay:
      return;
    case sim::BootMonitor::Outcome::RestartVanish:
      // The echo and answers are already delivered, and every later byte is dropped until the
      // updater closes the line.
      restarting_ = true;
      return;
    case sim::BootMonitor::Outcome::Vanish:
      ++stats_.vanishes;
      // Later reads and writes fail with an I/O error; with noReturn set, reopening fails too.
      line_.goAway(std::make_error_code(std::errc::io_error));
      if (options_.faults.noReturn) line_.refuseOpens(std::make_error_code(std::errc::no_such_file_or_directory));
      monitor_->toMenu();
      return;
  }
}
