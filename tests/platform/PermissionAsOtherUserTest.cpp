// The permission case end to end: a user who may not open a serial port
// is told its group and both ways in.
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

bool onPath(const std::string& program) {
  std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// Standard output and error of a shell command, and its exit status.
struct CommandResult {
  std::string output;
  int status = -1;
};

CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[512];
  while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, got);
  result.status = pclose(pipe);
  return result;
}

TEST(PermissionAsOtherUserTest, NobodyIsToldTheGroupAndBothFixes) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a port to dialout and run as nobody; run as root";
  if (!onPath("setpriv")) GTEST_SKIP() << "setpriv (util-linux) is not installed";
  if (!getgrnam("dialout") || !getpwnam("nobody") || !getgrnam("nogroup"))
    GTEST_SKIP() << "the system has no dialout group, nobody user or nogroup group";
  const gid_t dialout = getgrnam("dialout")->gr_gid;  // the entry is overwritten by the next look-up

  // A serial port as the system makes one: root's, group dialout, rw-rw----.
  int master = -1;
  int slave = -1;
  char port[128] = {};
  ASSERT_EQ(openpty(&master, &slave, port, nullptr, nullptr), 0);
  ASSERT_EQ(chown(port, 0, dialout), 0);
  ASSERT_EQ(chmod(port, 0660), 0);

  // A copy of the probe where nobody may run it, whatever the build folder allows.
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const fs::path probe = folder.path() / "open-failure-probe";
  fs::copy_file(OPEN_FAILURE_PROBE, probe);
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(probe, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);

  const CommandResult result = run("setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                                   probe.string() + " " + port);
  close(master);
  close(slave);
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string expected = std::string("Cannot open ") + port +
                               ": permission denied; it belongs to the group dialout.";
  EXPECT_EQ(result.output.rfind(expected, 0), 0u) << result.output;
  EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << "not one line: " << result.output;
  for (const char* phrase : {"udev rule of the zr5310-firmup package", "plug it in again",
                             "'sudo usermod -aG dialout $USER'", "log out and in again"})
    EXPECT_NE(result.output.find(phrase), std::string::npos) << phrase << " missing from: " << result.output;
}

}  // namespace
