// The program's search through the real library finds the simulated radio
// that publishes itself in a port directory.
#include "support/TemporaryFolder.h"
#include "discovery/RadioFinder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// zr5310-sim as a child process whose standard output the test reads.
class SimulatedRadio {
 public:
  explicit SimulatedRadio(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.insert(args.begin(), SIM_PROGRAM);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, SIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output = out[0];
  }
  ~SimulatedRadio() {
    stop();
    if (output >= 0) close(output);
  }

  // True once the radio has said text, false when it ends or stays silent.
  bool waitFor(const std::string& text) {
    constexpr int kPatienceMs = 10000;  // generous: a loaded CI machine under the sanitizers
    std::string said;
    pollfd ready{output, POLLIN, 0};
    while (said.find(text) == std::string::npos) {
      char buffer[256];
      if (poll(&ready, 1, kPatienceMs) <= 0) return false;
      const ssize_t length = read(output, buffer, sizeof buffer);
      if (length <= 0) return false;
      said.append(buffer, static_cast<size_t>(length));
    }
    return true;
  }

  // Ends the radio the way it is meant to end: it withdraws its entries.
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

 private:
  pid_t pid = -1;
  int output = -1;
};

class SimulatedRadioSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(!ports.path().empty()); }

  TemporaryFolder ports{"zr5310-ports", "ZR5310_PORT_DIR"};
  const std::string dir = ports.path().string();
};

TEST_F(SimulatedRadioSearchTest, FindsThePortOfTheOneRadioAndNoneOnceItHasGone) {
  const struct {
    std::vector<std::string> args;
    const char* ready;
    int32_t answer;
  } cases[] = {
      {{"--port", "7"}, "ready COM7 ", 7},
      {{"--port", "129", "--second-radio", "3"}, "ready COM129 ", 0},
  };
  RadioFinder search(DEVFINDER_LIBRARY);
  ASSERT_TRUE(search.isLoaded());
  for (const auto& c : cases) {
    SimulatedRadio radio(c.args);
    ASSERT_TRUE(radio.waitFor(c.ready)) << c.ready;
    EXPECT_EQ(search.findSingleRadio(), c.answer) << c.ready;
    radio.stop();
    EXPECT_EQ(search.findSingleRadio(), -1) << c.ready;
  }
}

}  // namespace
