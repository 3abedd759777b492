#include "platform/SerialDevice.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/OpenErrorChecks.h"
#include "support/TemporaryFolder.h"

namespace {

// A pseudo-terminal pair; the device under test opens the slave by its path.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
  }
  ~PseudoTerminal() {
    if (path_.empty()) return;
    close(master_);
    close(slave_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Empty when no pair could be made; tests assert on it.
  const std::string& path() const { return path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

TEST(SerialDeviceTest, MissingDeviceFailsAtOpenWithTheSystemsError) {
  TemporaryFolder folder;
  platform::SerialDevice device;
  EXPECT_FALSE(device.open((folder.path() / "ttyUSB0").string()));
  expectOpenError(device.lastOpenError(), platform::SerialOpenStep::Open,
                  std::errc::no_such_file_or_directory);
}

TEST(SerialDeviceTest, FileThatIsNoTerminalFailsAtOpen) {
  TemporaryFolder folder;
  const std::string file = (folder.path() / "COM3").string();
  std::ofstream(file) << "not a terminal";
  platform::SerialDevice device;
  EXPECT_FALSE(device.open(file));
  expectOpenError(device.lastOpenError(), platform::SerialOpenStep::Open,
                  std::errc::inappropriate_io_control_operation);
}

class SerialDeviceOnPty : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(pty.path().empty()); }
  PseudoTerminal pty;
  platform::SerialDevice device;
};

TEST_F(SerialDeviceOnPty, TerminalHeldByAnotherFailsUntilItIsLetGo) {
  platform::SerialDevice holder;
  ASSERT_TRUE(holder.open(pty.path()));
  EXPECT_FALSE(device.open(pty.path()));
  expectHeldElsewhere(device.lastOpenError());

  holder.close();
  EXPECT_TRUE(device.open(pty.path()));
  expectNoOpenError(device.lastOpenError());
}

TEST_F(SerialDeviceOnPty, SettingsTheTerminalRefusesAreASettingsError) {
  ASSERT_TRUE(device.open(pty.path()));
  platform::SerialConfig config;
  config.baudRate = 12345;  // no speed of the tty
  EXPECT_FALSE(device.configure(config));
  expectOpenError(device.lastOpenError(), platform::SerialOpenStep::Settings, std::errc::invalid_argument);
}

}  // namespace
