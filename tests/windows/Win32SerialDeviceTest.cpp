// The Win32 serial port on a COM port that wine maps onto a pseudo-terminal,
// with the simulated radio on the other end: it echoes every byte. Run by
// with-simulated-radio.sh, which names the port in ZR5310_WINE_PORT.
//
// What wine cannot show, and these tests therefore leave out: a second open
// of a port that is held (wine lets it succeed where Windows refuses it),
// and the modem lines (a pseudo-terminal has none; wine accepts the DTR and
// RTS modes of the control block without a line to set).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "discovery/RadioFinder.h"
#include "platform/PortPath.h"
#include "platform/SerialDevice.h"

namespace {

int radioPort() {
  const char* port = std::getenv("ZR5310_WINE_PORT");
  return port ? std::atoi(port) : 0;
}

// Everything that arrives within the time, up to n bytes.
std::vector<uint8_t> readUpTo(platform::SerialDevice& device, size_t n, DWORD ms) {
  std::vector<uint8_t> got;
  const DWORD start = GetTickCount();
  while (got.size() < n && GetTickCount() - start < ms) {
    uint8_t buffer[64];
    const std::optional<uint32_t> count = device.read(buffer, sizeof buffer);
    if (!count) break;
    got.insert(got.end(), buffer, buffer + *count);
    Sleep(2);
  }
  return got;
}

class Win32SerialDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(radioPort(), 0) << "run through with-simulated-radio.sh";
    ASSERT_TRUE(device.open(platform::portDevicePath(radioPort())))
        << device.lastOpenError().cause.message();
    platform::SerialConfig config;
    config.rts = true;
    ASSERT_TRUE(device.purge());
    ASSERT_TRUE(device.setWriteTimeouts(10, 3000));
    ASSERT_TRUE(device.configure(config)) << device.lastOpenError().cause.message();
  }
  platform::SerialDevice device;
};

TEST_F(Win32SerialDeviceTest, BytesWrittenComeBackAsTheRadioEchoesThem) {
  // Text the boot loader echoes without answering it.
  const std::vector<uint8_t> sent = {'z', 'r', '-', 'e', 'c', 'h', 'o', '\r', '\n'};
  EXPECT_EQ(device.write(sent.data(), static_cast<uint32_t>(sent.size())), sent.size());
  EXPECT_EQ(readUpTo(device, sent.size(), 3000), sent);
}

TEST_F(Win32SerialDeviceTest, ReadWithNothingWaitingReturnsAtOnceWithNothing) {
  uint8_t buffer[16];
  const DWORD start = GetTickCount();
  EXPECT_EQ(device.read(buffer, sizeof buffer), std::optional<uint32_t>(0));
  EXPECT_LT(GetTickCount() - start, 200u);
  EXPECT_EQ(device.inQueue(), std::optional<uint32_t>(0));
  EXPECT_EQ(device.outQueue(), std::optional<uint32_t>(0));
}

TEST_F(Win32SerialDeviceTest, QueueCountShowsTheEchoAndPurgeDropsIt) {
  const uint8_t sent[5] = {'a', 'b', 'c', 'd', 'e'};
  ASSERT_EQ(device.write(sent, sizeof sent), sizeof sent);
  const DWORD start = GetTickCount();
  while (device.inQueue().value_or(0) < sizeof sent && GetTickCount() - start < 3000) Sleep(5);
  EXPECT_EQ(device.inQueue(), std::optional<uint32_t>(sizeof sent));
  EXPECT_TRUE(device.purge());
  EXPECT_EQ(device.inQueue(), std::optional<uint32_t>(0));
}

// The line settings reach the driver: read back by a handle of its own once
// the device has let the port go (the settings stay with the port). The
// first case differs from the terminal's own 9600 8N1, and the second must
// undo it.
TEST_F(Win32SerialDeviceTest, LineSettingsReachTheDriver) {
  struct Case {
    uint32_t baud;
    platform::SerialStopBits stopBits;
    BYTE stopBitsCode;
  };
  const Case cases[] = {{38400, platform::SerialStopBits::Two, TWOSTOPBITS},
                        {9600, platform::SerialStopBits::One, ONESTOPBIT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    if (!device.isOpen()) {
      ASSERT_TRUE(device.open(platform::portDevicePath(radioPort())));
    }
    platform::SerialConfig config;
    config.baudRate = c.baud;
    config.stopBits = c.stopBits;
    ASSERT_TRUE(device.configure(config)) << device.lastOpenError().cause.message();
    device.close();
    const HANDLE port = CreateFileA(platform::portDevicePath(radioPort()).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DCB block{};
    block.DCBlength = sizeof block;
    EXPECT_TRUE(GetCommState(port, &block));
    CloseHandle(port);
    EXPECT_EQ(block.BaudRate, c.baud);
    EXPECT_EQ(block.ByteSize, 8);
    EXPECT_EQ(block.Parity, NOPARITY);
    EXPECT_EQ(block.StopBits, c.stopBitsCode);
  }
}

// DevFinder.dll lists the port directory as on Linux; its entries are named
// like devices (COM3, COM3.name), which only the literal namespace reaches.
TEST(Win32RadioSearchTest, SearchLibraryFindsTheRadioOnItsPort) {
  ASSERT_GT(radioPort(), 0) << "run through with-simulated-radio.sh";
  RadioFinder finder;
  ASSERT_TRUE(finder.isLoaded());
  EXPECT_EQ(finder.findSingleRadio(), radioPort());
}

TEST(Win32SerialOpenTest, UnmappedPortFailsAtOpenWithTheSystemsError) {
  platform::SerialDevice device;
  EXPECT_FALSE(device.open(platform::portDevicePath(200)));
  EXPECT_FALSE(device.isOpen());
  EXPECT_EQ(device.lastOpenError().step, platform::SerialOpenStep::Open);
  EXPECT_EQ(device.lastOpenError().cause.value(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(device.lastOpenError().cause.category(), std::system_category());
}

TEST(Win32SerialOpenTest, ClosedDeviceRefusesEverything) {
  platform::SerialDevice device;
  uint8_t byte = 0;
  EXPECT_FALSE(device.read(&byte, 1));
  EXPECT_EQ(device.write(&byte, 1), 0u);
  EXPECT_FALSE(device.inQueue());
  EXPECT_FALSE(device.setWriteTimeouts(1, 1));
  EXPECT_FALSE(device.purge());
}

}  // namespace
