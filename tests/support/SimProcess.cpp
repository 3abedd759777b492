/*
 * Runs the zr5310-sim program as a child process for one test, inside a fresh folder under /tmp
 * whose ports subfolder it is given by --port-dir. The child's standard output comes back through
 * a pipe that nextLine cuts into lines, keeping any partial line in pending_ between calls. start
 * spawns the child and waits up to 5 s for a line beginning "ready COM". stop sends SIGTERM,
 * drains the output, reaps the child and returns its exit status, which the destructor checks
 * against the stray-bytes status.
 */
#include "support/SimProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

// posix_spawn is handed this so the child inherits the test's environment.
extern char** environ;

namespace simtest {
namespace {

// The radio's exit status when it saw bytes no radio should see.
constexpr int kStrayBytesStatus = 3;

}  // namespace

SimProcess::SimProcess() {
  char pattern[] = "/tmp/zr5310-simtest-XXXXXX";
  // If the folder cannot be made, folder_ stays empty and start refuses to run.
  if (!::mkdtemp(pattern)) return;
  folder_ = pattern;
  std::filesystem::create_directory(folder_ + "/ports");
}

bool SimProcess::start(const std::vector<std::string>& options) {
  // pid_ >= 0 means a radio is already running, so at most one runs per object at a time.
  if (folder_.empty() || pid_ >= 0) return false;
  std::vector<std::string> args = {"--port", std::to_string(kPort), "--port-dir", folder_ + "/ports"};
  args.insert(args.end(), options.begin(), options.end());
  pid_ = spawn(args, &out_);
  const std::optional<std::string> line = nextLine(5000);
  // rfind at position 0 is a prefix test. When the first line is anything else, the child still
  // runs and pid_ stays set, so stop or the destructor still ends it.
  return line && line->rfind("ready COM", 0) == 0;
}

// A run the test did not stop itself is still held to the radio's rule.
SimProcess::~SimProcess() {
  // stop answers -1 when the test already stopped the radio, so a test that stops it must check
  // the status itself.
  EXPECT_NE(stop(), kStrayBytesStatus) << "the simulated radio saw bytes no radio should see";
  if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

std::string SimProcess::comPath(int port) const { return folder_ + "/ports/COM" + std::to_string(port); }

pid_t SimProcess::spawn(const std::vector<std::string>& args, int* outFd) {
  std::vector<char*> argv;
  std::string program = ZR5310_SIM_PATH;
  argv.push_back(program.data());
  // argv needs writable char pointers, and these copies must outlive the posix_spawn call.
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd) {
    // O_CLOEXEC keeps both ends out of the child except the write end duplicated onto its stdout.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  }
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that reading reports end of file once the child exits.
  if (outFd) {
    ::close(pipeFds[1]);
    *outFd = pipeFds[0];
  }
  return pid;
}

int SimProcess::runOnce(const std::vector<std::string>& args) {
  const pid_t pid = spawn(args, nullptr);
  int status = 0;
  // -1 when the spawn or the wait fails, or the child was ended by a signal.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> SimProcess::nextLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                            std::chrono::steady_clock::now());
    // After end of file out_ is -1, so an output tail without a newline is never returned as a
    // line.
    if (out_ < 0 || left.count() <= 0) return std::nullopt;
    pollfd fd = {out_, POLLIN, 0};
    // On a timeout or an interrupted poll the loop goes round and checks the deadline again.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const long n = ::read(out_, buffer, sizeof buffer);
    // Zero bytes or an error closes the pipe; lines already buffered are still handed out on the
    // next turns.
    if (n <= 0) {
      ::close(out_);
      out_ = -1;
      continue;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

void SimProcess::pause() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void SimProcess::resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

int SimProcess::stop(std::vector<std::string>* lines) {
  if (pid_ < 0) return -1;
  ::kill(pid_, SIGTERM);
  // Each line may take up to 10 s, so draining ends when the pipe closes after exit or after 10 s
  // of silence.
  while (std::optional<std::string> line = nextLine(10000)) {
    if (lines) lines->push_back(*line);
  }
  int status = 0;
  const pid_t waited = ::waitpid(pid_, &status, 0);
  pid_ = -1;
  if (out_ >= 0) ::close(out_);
  out_ = -1;
  // For example, exit(3) gives 3; a child that dies of the SIGTERM gives -1.
  return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace simtest
