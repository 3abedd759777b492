/*
 * Checks that a failed open or configure reports the step that failed and the system's error. A
 * missing path and a regular file both fail at the open step. A pseudo-terminal already held by
 * another device fails until the holder closes it. A baud rate the terminal will not take fails at
 * the settings step. The pseudo-terminal fixture stops in setup when no pair could be made.
 */
#include "platform/SerialDevice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/OpenErrorChecks.h"
#include "platform/PseudoTerminal.h"
#include "support/TemporaryFolder.h"

namespace {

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
  // A regular file exists but is no terminal, so the expected error is the one for an unsuitable
  // terminal control call, not a missing file.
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
  // No terminal speed matches 12345, so configure rejects it with EINVAL at the settings step.
  config.baudRate = 12345;  // no speed of the tty
  EXPECT_FALSE(device.configure(config));
  expectOpenError(device.lastOpenError(), platform::SerialOpenStep::Settings, std::errc::invalid_argument);
}

}  // namespace
