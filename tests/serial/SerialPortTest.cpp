#include "serial/SerialPort.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <set>
#include <vector>

#include "EventLoop.h"
#include "support/PtyPort.h"
#include "platform/OpenErrorChecks.h"

namespace {

constexpr const char* kSettings = "9600,N,8,1";

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

std::vector<uint8_t> everyByte() {
  std::vector<uint8_t> bytes(256);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

class SerialPortPty : public testing::Test {
 protected:
  SerialPortPty() { testApp(); }
  // Everything the port object has received, once `count` bytes are there.
  std::vector<uint8_t> readAll(size_t count) {
    processUntil([&] { return comm.inCount() >= count; }, 5000);
    std::vector<uint8_t> got(count + 16);
    got.resize(comm.read(got.data(), static_cast<uint32_t>(got.size())));
    return got;
  }
  PtyPort pty;
  SerialPort comm;
};

TEST_F(SerialPortPty, OpensARawLineAsTheSettingsSayAndRestoresItOnClose) {
  const termios before = pty.slaveSettings();
  ASSERT_TRUE(comm.open(pty.port(), kSettings));
  EXPECT_TRUE(comm.isOpen());
  const termios t = pty.slaveSettings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS8});
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  const SerialPort::LineSettings& s = comm.settings();
  EXPECT_EQ(s.baudRate, 9600u);
  EXPECT_EQ(s.byteSize, 8);
  EXPECT_EQ(s.parity, 0);
  EXPECT_EQ(s.parityCheck, 0);
  EXPECT_EQ(s.stopBits, 0);
  EXPECT_EQ(s.dtrControl, SerialPort::kLineDisable);
  EXPECT_EQ(s.rtsControl, SerialPort::kLineEnable);

  comm.close();
  EXPECT_FALSE(comm.isOpen());
  const termios after = pty.slaveSettings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

struct FieldCase {
  const char* settings;
  bool opens;
  uint32_t baud;
  uint8_t byteSize;
  uint8_t stopBits;
  uint8_t parityCheck;
  tcflag_t cflag;  // CSIZE, CSTOPB and PARENB as the tty holds them
};

TEST_F(SerialPortPty, SettingsFieldsAreReadAsTheSystemReadsThem) {
  const FieldCase cases[] = {
      {"38400,N,8,1", true, 38400, 8, 0, 0, CS8},
      {" +38400x,N,8,1", true, 38400, 8, 0, 0, CS8},
      {"9600,N,9,1", true, 9600, 8, 0, 0, CS8},
      {"9600,N,8,1.5", true, 9600, 8, 1, 0, CS8 | CSTOPB},
      {"9600,N,8,2", true, 9600, 8, 2, 0, CS8 | CSTOPB},
      {"9600,N,8,2.0", true, 9600, 8, 0, 0, CS8},
      {"9600,N,8,", true, 9600, 8, 0, 0, CS8},
      {"9600,N,8,2,junk", true, 9600, 8, 2, 0, CS8 | CSTOPB},
      {"9600,o,8,1", true, 9600, 8, 0, 1, CS8},
      {"9600,E,8,1", true, 9600, 8, 0, 0, CS8},
      // No tty has 4-bit bytes: these are read as 4 and then refused.
      {"9600,N,3,1", false, 9600, 4, 0, 0, 0},
      {"9600,N,4,1", false, 9600, 4, 0, 0, 0},
      {"9600,N,x,1", false, 9600, 4, 0, 0, 0},
      // A pty keeps 8-bit bytes whatever it is told; reading the settings
      // back catches that, as it would catch a driver that drops a setting.
      {"9600,N,7,1", false, 9600, 7, 0, 0, 0},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.settings);
    EXPECT_EQ(comm.open(pty.port(), c.settings), c.opens);
    EXPECT_EQ(comm.isOpen(), c.opens);
    EXPECT_EQ(comm.settings().baudRate, c.baud);
    EXPECT_EQ(comm.settings().byteSize, c.byteSize);
    EXPECT_EQ(comm.settings().stopBits, c.stopBits);
    EXPECT_EQ(comm.settings().parityCheck, c.parityCheck);
    EXPECT_EQ(comm.settings().parity, 0);  // the scheme stays none
    if (c.opens) {
      const termios t = pty.slaveSettings();
      EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | PARENB), c.cflag);
      EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parityCheck != 0);
    }
    comm.close();
  }
}

TEST_F(SerialPortPty, RefusedOpensLeaveTheDeviceUntouched) {
  const termios before = pty.slaveSettings();
  struct Case {
    int port;
    const char* settings;
  };
  const Case cases[] = {
      {pty.port(), "9600,N,8"},  {pty.port(), ""},           {pty.port(), nullptr},
      {pty.port(), "0,N,8,1"},   {pty.port(), "-9600,N,8,1"}, {pty.port(), "x,N,8,1"},
      {0, kSettings},            {257, kSettings},           {-1, kSettings},
      {pty.port() + 1, kSettings},  // no such device
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.port << " " << (c.settings ? c.settings : "(none)"));
    EXPECT_FALSE(comm.open(c.port, c.settings));
    EXPECT_FALSE(comm.isOpen());
    EXPECT_EQ(comm.settings().baudRate, 9600u);
  }
  const termios after = pty.slaveSettings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  // And the device is free for the next try.
  EXPECT_TRUE(comm.open(pty.port(), kSettings));
}

TEST_F(SerialPortPty, NonTerminalDeviceIsRefused) {
  const std::string file = pty.directory() + "/COM9";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(comm.open(9, kSettings));
  EXPECT_FALSE(comm.isOpen());
  std::remove(file.c_str());
}

TEST_F(SerialPortPty, OpenPortIsHeldExclusively) {
  ASSERT_TRUE(comm.open(pty.port(), kSettings));
  EXPECT_FALSE(comm.open(pty.port(), kSettings));  // already open
  EXPECT_TRUE(comm.isOpen());
  SerialPort other;
  EXPECT_FALSE(other.open(pty.port(), kSettings));
  EXPECT_FALSE(other.isOpen());
  comm.close();
  EXPECT_TRUE(other.open(pty.port(), kSettings));
}

// What stood in the way of an open is kept, so that the user can be told.
TEST_F(SerialPortPty, FailedOpenKeepsTheStepAndTheSystemsError) {
  using platform::SerialOpenStep;
  EXPECT_FALSE(comm.open(pty.port() + 1, kSettings));  // no such device
  expectOpenError(comm.openError(), SerialOpenStep::Open, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(comm.open(pty.port(), "9600,N,8"));
  expectOpenError(comm.openError(), SerialOpenStep::Settings, std::errc::invalid_argument);
  EXPECT_FALSE(comm.open(pty.port(), "9600,N,7,1"));  // a pty keeps 8-bit bytes
  expectOpenError(comm.openError(), SerialOpenStep::Settings, std::errc::invalid_argument);

  SerialPort holder;
  ASSERT_TRUE(holder.open(pty.port(), kSettings));
  EXPECT_FALSE(comm.open(pty.port(), kSettings));
  expectHeldElsewhere(comm.openError());
  EXPECT_FALSE(holder.open(pty.port(), kSettings));
  expectOpenError(holder.openError(), SerialOpenStep::Open, std::errc::device_or_resource_busy);

  holder.close();
  ASSERT_TRUE(comm.open(pty.port(), kSettings));
  expectNoOpenError(comm.openError());
}

TEST_F(SerialPortPty, SettersStoreOnAClosedPortAndApplyWhenOpen) {
  EXPECT_FALSE(comm.setDtrControl(1));
  EXPECT_EQ(comm.settings().dtrControl, 1);
  EXPECT_FALSE(comm.setRtsControl(4));  // masked to its low two bits
  EXPECT_EQ(comm.settings().rtsControl, 0);
  EXPECT_FALSE(comm.setBaudRate(38400));
  EXPECT_EQ(comm.settings().baudRate, 38400u);

  ASSERT_TRUE(comm.open(pty.port(), kSettings));
  EXPECT_EQ(comm.settings().baudRate, 9600u);  // Open takes the text's rate
  EXPECT_EQ(comm.settings().dtrControl, 1);    // but keeps the line modes
  EXPECT_EQ(comm.settings().rtsControl, 0);
  EXPECT_TRUE(comm.setBaudRate(38400));
  termios t = pty.slaveSettings();
  EXPECT_EQ(cfgetospeed(&t), B38400);
  EXPECT_TRUE(comm.setDtrControl(0));  // a pty has no modem lines: best effort
  EXPECT_TRUE(comm.setRtsControl(1));

  // A rate of 0 has no write time-out, one the tty does not know no speed:
  // both are refused and the line keeps its last speed.
  EXPECT_FALSE(comm.setBaudRate(0));
  EXPECT_FALSE(comm.setBaudRate(12345));
  EXPECT_TRUE(comm.isOpen());
  t = pty.slaveSettings();
  EXPECT_EQ(cfgetospeed(&t), B38400);
}

TEST_F(SerialPortPty, EveryByteValuePassesBothWaysUnchanged) {
  ASSERT_TRUE(comm.open(pty.port(), "38400,N,8,1"));
  const auto bytes = everyByte();
  comm.send(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(pty.readMaster(bytes.size(), 2000), bytes);
  EXPECT_TRUE(pty.readMaster(1, 50).empty());  // no echo, nothing added

  pty.writeMaster(bytes);
  EXPECT_EQ(readAll(bytes.size()), bytes);
  EXPECT_TRUE(pty.readMaster(1, 50).empty());  // nothing echoed back
}

TEST_F(SerialPortPty, ReadTakesOnlyWhatHasArrived) {
  ASSERT_TRUE(comm.open(pty.port(), kSettings));
  uint8_t buffer[100];
  EXPECT_EQ(comm.read(buffer, sizeof buffer), 0u);
  const auto reply = pattern(36);
  pty.writeMaster(reply);
  ASSERT_TRUE(processUntil([&] { return comm.inCount() == 36; }, 5000));
  EXPECT_EQ(comm.read(buffer, 0), 0u);
  EXPECT_EQ(comm.read(buffer, 10), 10u);
  EXPECT_EQ(comm.inCount(), 26u);
  EXPECT_EQ(comm.read(buffer + 10, sizeof buffer - 10), 26u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 36), reply);
  EXPECT_EQ(comm.read(buffer, sizeof buffer), 0u);
}

TEST_F(SerialPortPty, ClosedPortTakesNothingAndCountsNothing) {
  const auto bytes = pattern(10);
  comm.send(bytes.data(), 10);
  uint8_t buffer[16];
  EXPECT_EQ(comm.read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(comm.inCount(), 0u);
  EXPECT_EQ(comm.pendingCount(), 0u);
  comm.close();
  EXPECT_FALSE(comm.hasWriteError());

  ASSERT_TRUE(comm.open(pty.port(), kSettings));
  EXPECT_EQ(comm.pendingCount(), 0u);
  EXPECT_TRUE(pty.readMaster(1, 50).empty());  // nothing queued while closed went out
}

TEST_F(SerialPortPty, LongSendLeavesInChunksOfAtMost1024Bytes) {
  ASSERT_TRUE(comm.open(pty.port(), "38400,N,8,1"));
  const auto bytes = pattern(3000);
  comm.send(bytes.data(), 3000);
  // The first chunk is written at once, the rest waits for the pump.
  EXPECT_EQ(comm.pendingCount(), 1976u);

  std::set<uint32_t> seen;
  ASSERT_TRUE(processUntil(
      [&] {
        seen.insert(comm.pendingCount());
        return comm.pendingCount() == 0;
      },
      5000));
  EXPECT_EQ(seen, (std::set<uint32_t>{1976, 952, 0}));  // whole chunks only
  EXPECT_EQ(pty.readMaster(bytes.size(), 2000), bytes);
  processFor(30);
  EXPECT_TRUE(pty.readMaster(1, 50).empty());
  EXPECT_FALSE(comm.hasWriteError());
}

TEST_F(SerialPortPty, PeerHangingUpSetsTheWriteErrorAndCloseRecovers) {
  ASSERT_TRUE(comm.open(pty.port(), kSettings));
  const auto bytes = pattern(3000);
  comm.send(bytes.data(), 3000);
  pty.hangUp();
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(processUntil([&] { return comm.hasWriteError(); }, 5000));
  // A dead line fails at once; it never waits out the write time-out
  // (3000 ms plus 10 ms a byte at 9600 baud).
  EXPECT_LT(clock.elapsed(), 3000);
  uint8_t buffer[16];
  EXPECT_EQ(comm.read(buffer, sizeof buffer), 0u);
  comm.send(bytes.data(), 10);  // still queues and retries, still fails
  EXPECT_TRUE(comm.hasWriteError());
  // The cause is kept: the line has gone, not merely run out of time.
  EXPECT_EQ(comm.ioError(), std::error_code(EIO, std::generic_category())) << comm.ioError().message();
  EXPECT_TRUE(comm.wentAway());

  comm.close();
  EXPECT_FALSE(comm.isOpen());
  EXPECT_FALSE(comm.hasWriteError());
  EXPECT_FALSE(comm.wentAway());
  EXPECT_EQ(comm.pendingCount(), 0u);
  PtyPort fresh(pty.port() + 1);
  ASSERT_TRUE(comm.open(fresh.port(), kSettings));
  EXPECT_FALSE(comm.ioError()) << "a new open starts without the old cause";
  comm.send(bytes.data(), 100);
  EXPECT_EQ(fresh.readMaster(100, 2000), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100));
}

// A radio that vanishes while the updater only listens is told by the next
// count, not by a time-out: the count still reads 0, and the cause says why.
TEST_F(SerialPortPty, PeerHangingUpIsToldByTheNextCount) {
  ASSERT_TRUE(comm.open(pty.port(), kSettings));
  EXPECT_EQ(comm.inCount(), 0u);
  EXPECT_FALSE(comm.ioError());
  pty.hangUp();
  EXPECT_EQ(comm.inCount(), 0u);
  EXPECT_EQ(comm.ioError(), std::error_code(EIO, std::generic_category())) << comm.ioError().message();
  EXPECT_TRUE(comm.wentAway());
  uint8_t buffer[4];
  EXPECT_EQ(comm.read(buffer, sizeof buffer), 0u);
}

TEST_F(SerialPortPty, StalledPeerGivesAWriteErrorAndARetrySendsTheRestOnce) {
  // At 115200 baud a write may take 3000 ms in all (the per-byte share is 0).
  ASSERT_TRUE(comm.open(pty.port(), "115200,N,8,1"));
  const auto bytes = pattern(128 * 1024);  // more than a pty holds
  comm.send(bytes.data(), static_cast<int>(bytes.size()));
  QElapsedTimer step;
  qint64 longestStep = 0;
  QDeadlineTimer giveUp(30000);
  while (!comm.hasWriteError() && comm.pendingCount() > 0 && !giveUp.hasExpired()) {
    step.start();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    longestStep = std::max(longestStep, step.elapsed());
  }
  ASSERT_TRUE(comm.hasWriteError());
  // A write waits for a stalled peer no longer than its time-out.
  EXPECT_LT(longestStep, 3000 + 1000);
  EXPECT_EQ(comm.ioError(), std::errc::timed_out) << comm.ioError().message();
  EXPECT_FALSE(comm.wentAway()) << "a stalled peer is still there";
  const uint32_t pending = comm.pendingCount();
  ASSERT_GT(pending, 0u);

  // The peer reads again: a retry sends the rest, none of it twice.
  const auto& expected = bytes;
  std::vector<uint8_t> got = pty.readMaster(expected.size() - pending, 2000);
  ASSERT_EQ(got.size(), expected.size() - pending);
  comm.send(nullptr, 0);
  while (got.size() < expected.size()) {
    processFor(10);
    const auto more = pty.readMaster(expected.size() - got.size(), 10);
    got.insert(got.end(), more.begin(), more.end());
    if (more.empty() && comm.pendingCount() == 0) break;
  }
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(pty.readMaster(1, 50).empty());
}

}  // namespace
