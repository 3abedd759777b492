#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace simtest {

// zr5310-sim started in a port directory of its own, for one test.
class SimProcess {
 public:
  static constexpr int kPort = 3;

  // Makes the test's folder; `start` runs the radio.
  SimProcess();
  // Stops a radio still running; the test fails when it saw bytes no radio
  // should see (a run that sends them on purpose starts it --allow-stray).
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Starts the radio with these options (the port and port directory are
  // added); true once it has printed its first ready line.
  bool start(const std::vector<std::string>& options = {});
  std::string comPath(int port = kPort) const;
  // A path in the test's own folder (for --log, --dump, files to load).
  std::string file(const std::string& name) const { return folder_ + "/" + name; }

  // The next line the radio prints, or none within the time.
  std::optional<std::string> nextLine(int timeoutMs);
  // Holds the radio still (SIGSTOP) and lets it go on (SIGCONT), so that a
  // test can do several things on the line before the radio sees any.
  void pause();
  void resume();
  // SIGTERM, then waits; the exit status (-1 when it did not exit normally)
  // and the lines printed meanwhile.
  int stop(std::vector<std::string>* lines = nullptr);

  // Runs zr5310-sim with exactly these arguments and returns its exit status.
  static int runOnce(const std::vector<std::string>& args);

 private:
  static pid_t spawn(const std::vector<std::string>& args, int* outFd);

  std::string folder_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

}  // namespace simtest
