// zr5310-update: the command-line updater, over the same driver as the
// window. See --help for the commands, the options and the exit codes.
#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ExitCode.h"
#include "cli/Reporter.h"
#include "cli/ShownText.h"
#include "cli/UpdateSession.h"
#include "discovery/RadioFinder.h"
#include "platform/PortPath.h"
#include "platform/StateFolder.h"
#include "update/AppEnvironment.h"
#include "update/UpdateHistory.h"
#include "update/WireTrace.h"

namespace {

int code(ExitCode exitCode) { return static_cast<int>(exitCode); }

Reporter::Style styleFor(const CommandLine& line) {
  if (line.json) return Reporter::Style::Json;
  return isatty(STDOUT_FILENO) ? Reporter::Style::Terminal : Reporter::Style::Plain;
}

// The port whose device is `path`, as the serial layer would open it.
std::optional<int> portOfDevice(const std::string& path) {
  for (int port = platform::kPortMin; port <= platform::kPortMax; ++port)
    if (platform::portDevicePath(port) == path) return port;
  return std::nullopt;
}

ExitCode listDevices(Reporter& reporter) {
  RadioFinder finder;
  for (const RadioFinder::Device& device : finder.listDevices())
    reporter.device(device, platform::portDevicePath(device.port), RadioFinder::isRadioName(device.name));
  return ExitCode::Completed;
}

ExitCode showHistory(Reporter& reporter) {
  const UpdateHistory history(UpdateHistory::defaultFile(),
                              [&reporter](const std::string& notice) { reporter.warning(notice); });
  if (history.file().empty()) {
    reporter.warning("No history of updates is kept: no folder for it: " + platform::missingStateFolderReason());
    return ExitCode::Completed;
  }
  reporter.history(history.entries(), history.file().string());
  return ExitCode::Completed;
}

ExitCode runWithRadio(const CommandLine& line, Reporter& reporter) {
  int port = line.port.value_or(0);
  if (line.device) {
    const std::optional<int> found = portOfDevice(*line.device);
    if (!found) {
      std::fprintf(stderr, "zr5310-update: %s is not a serial port the updater can open\n",
                   ShownText::plain(*line.device).c_str());
      return ExitCode::BadUsage;
    }
    port = *found;
  }
  // The window and the command line never talk to a radio at the same time.
  AppEnvironment environment(AppEnvironment::kMutexName);
  if (environment.isFirstInstance() == 0) {
    if (environment.lockProblem().empty())
      std::fprintf(stderr, "zr5310-update: another copy of the updater is running.\n");
    else
      std::fprintf(stderr, "zr5310-update: %s\n", ShownText::plain(environment.lockProblem()).c_str());
    return ExitCode::NoRadio;
  }
  // Only once the lock is held: a copy that is refused leaves the running
  // copy's trace alone.
  std::unique_ptr<WireTrace> trace;
  if (line.trace) {
    trace = std::make_unique<WireTrace>(*line.trace, [&reporter](const std::string& why) { reporter.warning(why); });
    if (!trace->isOpen()) {
      std::fprintf(stderr, "zr5310-update: cannot write the trace: %s\n", ShownText::plain(trace->error()).c_str());
      return ExitCode::BadUsage;
    }
  }
  UpdateSession session(line, port, reporter, environment, trace.get());
  return session.run();
}

}  // namespace

int main(int argc, char** argv) {
  // The serial port's write pump runs on Qt timers, which need the
  // application object and a thread that serves its events.
  QCoreApplication application(argc, argv);
  const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.line) {
    std::fprintf(stderr, "zr5310-update: %s\nTry 'zr5310-update --help'.\n", parsed.error.c_str());
    return code(ExitCode::BadUsage);
  }
  const CommandLine& line = *parsed.line;
  if (line.command == CommandLine::Command::Help) {
    std::fputs(helpText(), stdout);
    return code(ExitCode::Completed);
  }
  Reporter reporter(styleFor(line));
  if (line.command == CommandLine::Command::List) return code(listDevices(reporter));
  if (line.command == CommandLine::Command::History) return code(showHistory(reporter));
  return code(runWithRadio(line, reporter));
}
