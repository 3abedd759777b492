/*
 * Tests platform::describeOpenFailure, which turns a failed serial open (its step and its
 * errno-style cause) into one line naming the device, the reason and what the user can do. The
 * fixture builds a fake process table, one folder per process id, each with a comm file and an
 * fd/3 link. That way the holders of a device can be named without depending on what runs on the
 * machine. The last test uses the system's own table with a pseudo-terminal this process holds.
 */
#include "platform/OpenFailureDescription.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::SerialOpenStep;

// std::make_error_code puts the cause in the generic category.
platform::SerialOpenError failed(SerialOpenStep step, std::errc cause) {
  return {step, std::make_error_code(cause)};
}

// Every phrase is in the line, and it is one line.
void expectLineSays(const std::string& line, const std::vector<std::string>& phrases) {
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  for (const std::string& phrase : phrases)
    EXPECT_NE(line.find(phrase), std::string::npos) << "\"" << phrase << "\" missing from: " << line;
}

std::string groupName(gid_t gid) {
  const group* entry = getgrgid(gid);
  // Falls back to the numeric id when the group has no entry in the system's group database.
  return entry ? entry->gr_name : std::to_string(gid);
}

std::string ownCommand() {
  // The kernel's name for this process, as the system's process table shows it in comm.
  std::ifstream file("/proc/self/comm");
  std::string command;
  std::getline(file, command);
  return command;
}

// A process table of the test's making, beside a device entry.
class OpenFailureDescriptionTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path().empty());
    fs::create_directory(processTable);
  }

  // A process in the table, with descriptor 3 linked to target.
  void addProcess(const std::string& id, const std::string& command, const fs::path& target) {
    fs::create_directories(processTable / id / "fd");
    std::ofstream(processTable / id / "comm") << command << "\n";
    fs::create_symlink(target, processTable / id / "fd" / "3");
  }
  std::string describe(const platform::SerialOpenError& error) {
    return platform::describeOpenFailure(device, error, processTable);
  }

  TemporaryFolder folder;
  const fs::path processTable = folder.path() / "proc";
  // The device path lies in the test folder and exists only where a test creates it.
  const std::string device = (folder.path() / "ttyUSB0").string();
};

struct Case {
  const char* what;
  platform::SerialOpenError error;
  std::vector<std::string> phrases;
};

TEST_F(OpenFailureDescriptionTest, EachCauseIsToldWithTheDeviceAndWhatToDo) {
  // Here the device file is never created, yet the permission line still points to the udev rule,
  // an 'ls -l' check and logging in again.
  const Case cases[] = {
      {"gone", failed(SerialOpenStep::Open, std::errc::no_such_file_or_directory),
       {"no such device", "connect the radio", "boot mode"}},
      {"unplugged", failed(SerialOpenStep::Open, std::errc::no_such_device_or_address),
       {"no such device"}},
      {"held, nobody named", failed(SerialOpenStep::Open, std::errc::device_or_resource_busy),
       {"another program holds it exclusively", "'fuser -v " + device + "'"}},
      {"locked, nobody named", failed(SerialOpenStep::ExclusiveLock, std::errc::operation_would_block),
       {"locked by another copy of the updater", "'fuser -v " + device + "'"}},
      {"not a terminal", failed(SerialOpenStep::Open, std::errc::inappropriate_io_control_operation),
       {"not a serial port"}},
      {"refused settings", failed(SerialOpenStep::Settings, std::errc::invalid_argument),
       {"Cannot set up " + device, "line settings", "Invalid argument"}},
      {"anything else", failed(SerialOpenStep::Open, std::errc::io_error), {"Input/output error"}},
      {"denied, device unseen", failed(SerialOpenStep::Open, std::errc::permission_denied),
       {"permission denied", "udev rule", "'ls -l " + device + "'", "log out and in again"}},
  };
  // Besides each case's own phrases, every line must contain the device path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string line = describe(c.error);
    expectLineSays(line, c.phrases);
    EXPECT_NE(line.find(device), std::string::npos) << line;
  }
}

TEST_F(OpenFailureDescriptionTest, NothingFailedSaysNothing) {
  // A value-initialized error is described by an empty string.
  EXPECT_EQ(describe({}), "");
}

TEST_F(OpenFailureDescriptionTest, PermissionDeniedNamesTheDevicesGroupAndBothWaysIn) {
  std::ofstream(device) << "";
  // dialout is the group of serial ports; where the test may not give the
  // file to it, the file keeps the test's own group.
  const group* dialout = getgrnam("dialout");
  // chown's result is ignored, and stat below reports whichever group the file ended up with.
  if (dialout) (void)chown(device.c_str(), static_cast<uid_t>(-1), dialout->gr_gid);
  struct stat info;
  ASSERT_EQ(stat(device.c_str(), &info), 0);
  const std::string group = groupName(info.st_gid);

  // The group read back from stat must appear both in the explanation and in the usermod command.
  const std::string line = describe(failed(SerialOpenStep::Open, std::errc::permission_denied));
  expectLineSays(line, {"Cannot open " + device + ": permission denied", "the group " + group + ".",
                        "udev rule of the zr5310-firmup package", "plug it in again",
                        "'sudo usermod -aG " + group + " $USER'", "log out and in again"});
}

TEST_F(OpenFailureDescriptionTest, HoldersInTheProcessTableAreNamedWithTheirIds) {
  std::ofstream(device) << "";
  std::ofstream(folder.path() / "other") << "";
  // Only processes whose fd link reaches the device are named. minicom is named, bash is not
  // because it links elsewhere, and the entry named self is not reported even though it links to
  // the device.
  addProcess("4242", "minicom", device);
  addProcess("77", "bash", folder.path() / "other");
  addProcess("self", "not-a-process", device);
  const fs::path link = folder.path() / "COM3";  // a port-directory entry linking to the device
  fs::create_symlink(device, link);

  // Given the COM3 link, the holder of the link's target is still found, and the line names the
  // link as it was given.
  const std::string held = platform::describeOpenFailure(
      link.string(), failed(SerialOpenStep::Open, std::errc::device_or_resource_busy),
      processTable.string());
  expectLineSays(held, {"Cannot open " + link.string(), "in use by minicom (pid 4242); quit it"});
  EXPECT_EQ(held.find("bash"), std::string::npos) << held;
  EXPECT_EQ(held.find("not-a-process"), std::string::npos) << held;

  addProcess("9", "picocom", device);
  // The two holders are listed 9 before 4242, an order that numbers give but text comparison would
  // not, and the advice becomes plural.
  expectLineSays(describe(failed(SerialOpenStep::ExclusiveLock, std::errc::operation_would_block)),
                 {"in use by picocom (pid 9), minicom (pid 4242); quit them"});
}

TEST(OpenFailureDescriptionOnTheSystem, ATerminalThisProcessHoldsNamesThisProcess) {
  int master = -1;
  int slave = -1;
  char path[128] = {};
  ASSERT_EQ(openpty(&master, &slave, path, nullptr, nullptr), 0);
  const std::string line = platform::describeOpenFailure(
      path, failed(SerialOpenStep::Open, std::errc::device_or_resource_busy));
  // The terminal is closed only after describing, so this process still holds it while the real
  // process table is read.
  close(master);
  close(slave);
  expectLineSays(line, {std::string("Cannot open ") + path,
                        "in use by " + ownCommand() + " (pid " + std::to_string(getpid()) + ")"});
}

}  // namespace
