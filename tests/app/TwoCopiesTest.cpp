#include "support/TemporaryFolder.h"
#include "update/AppEnvironment.h"
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 30s;  // a deadline for slow (sanitizer) builds, not a timing check

// One started copy of the real program; killed and reaped if the test leaves early.
class Copy {
 public:
  // `platformName` is the toolkit's display platform for this copy.
  explicit Copy(const char* platformName) {
    setenv("QT_QPA_PLATFORM", platformName, 1);
    char path[] = ZR5310_FIRMUP_PATH;
    char* argv[] = {path, nullptr};
    if (posix_spawn(&pid_, path, nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~Copy() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
  }
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

  pid_t pid() const { return pid_; }

  // True once the process has ended; `status` is then its wait status.
  bool ended() {
    if (!ended_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  bool waitForEnd() {
    for (auto deadline = std::chrono::steady_clock::now() + kPatience; !ended();) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  void killNow() {
    kill(pid_, SIGKILL);
    waitForEnd();
  }
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

// Whether the kernel's lock table shows process `pid` holding a flock on
// the file with inode `inode`. Looking, unlike trying the lock, cannot take it away.
bool holdsLock(pid_t pid, ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string inodeSuffix = ":" + std::to_string(inode);
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, holder, device;
    fields >> number >> kind >> mode >> access >> holder >> device;
    const bool fileMatches = device.size() > inodeSuffix.size() &&
                             device.compare(device.size() - inodeSuffix.size(), inodeSuffix.size(),
                                            inodeSuffix) == 0;
    if (kind == "FLOCK" && holder == std::to_string(pid) && fileMatches) return true;
  }
  return false;
}

// Waits until `copy` runs as the single instance; false if it ended instead.
bool runsAsTheOnlyCopy(Copy& copy) {
  const std::string lockFile = platform::InstanceLock::lockFilePath(AppEnvironment::kMutexName);
  for (auto deadline = std::chrono::steady_clock::now() + kPatience;
       std::chrono::steady_clock::now() < deadline && !copy.ended();
       std::this_thread::sleep_for(10ms)) {
    struct stat info {};
    if (stat(lockFile.c_str(), &info) == 0 && holdsLock(copy.pid(), info.st_ino)) return true;
  }
  return false;
}

TEST(TwoCopies, SecondCopyEndsSilentlyUntilTheFirstIsGone) {
  const TemporaryFolder dir{"zr5310-rt", "XDG_RUNTIME_DIR"};
  ASSERT_FALSE(dir.path().empty());

  Copy first("offscreen");
  ASSERT_GT(first.pid(), 0);
  ASSERT_TRUE(runsAsTheOnlyCopy(first));

  // No display platform by that name exists: had the second copy started its
  // user interface it would abort, so a clean 0 means it showed nothing.
  Copy second("no-such-display-platform");
  ASSERT_GT(second.pid(), 0);
  ASSERT_TRUE(second.waitForEnd());
  EXPECT_TRUE(WIFEXITED(second.status()));
  EXPECT_EQ(WEXITSTATUS(second.status()), 0);
  EXPECT_FALSE(first.ended());

  first.killNow();
  Copy next("offscreen");
  ASSERT_GT(next.pid(), 0);
  EXPECT_TRUE(runsAsTheOnlyCopy(next));
}

}  // namespace
