/*
 * Tests the two-way mapping between port numbers and device names: ports 1–128 become
 * /dev/ttyUSB0–127 and ports 129–256 become /dev/ttyACM0–127. When the port-directory variable is
 * set and not empty, a port becomes <dir>/COM<n> instead. The fixture clears that variable before
 * and after each test so that no setting carries into the next test.
 */
#include "platform/PortPath.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class PortPathTest : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("ZR5310_PORT_DIR"); }
  void TearDown() override { unsetenv("ZR5310_PORT_DIR"); }
};

TEST_F(PortPathTest, MapsPortNumbersToDevicesBothWays) {
  struct Case {
    int port;
    const char* device;
  };
  // Both ends of each range are covered: 129 is the first ACM port, index 129 − 129 = 0, and 256
  // is the last, index 127.
  const Case cases[] = {{1, "ttyUSB0"}, {7, "ttyUSB6"}, {128, "ttyUSB127"},
                        {129, "ttyACM0"}, {256, "ttyACM127"}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::portDevicePath(c.port), std::string("/dev/") + c.device) << c.port;
    EXPECT_EQ(platform::portNumberOfDevice(c.device), c.port) << c.device;
  }
}

TEST_F(PortPathTest, RefusesNumbersAndNamesOutsideTheRange) {
  // Values just outside 1..256 give an empty path, and a name past index 127, of another family,
  // with no digits, with a sign or with trailing text gives -1.
  for (int port : {0, -1, 257}) EXPECT_EQ(platform::portDevicePath(port), "") << port;
  for (const char* name : {"ttyUSB128", "ttyACM128", "ttyS0", "ttyUSB", "ttyUSB-1", "ttyUSB1x", ""})
    EXPECT_EQ(platform::portNumberOfDevice(name), -1) << name;
}

TEST_F(PortPathTest, PortDirectoryReplacesRealDevices) {
  setenv("ZR5310_PORT_DIR", "/tmp/ports", 1);
  EXPECT_EQ(platform::portDevicePath(7), "/tmp/ports/COM7");
  EXPECT_EQ(platform::portDevicePath(200), "/tmp/ports/COM200");
  EXPECT_EQ(platform::portDevicePath(257), "");
  setenv("ZR5310_PORT_DIR", "", 1);  // empty counts as not set
  EXPECT_EQ(platform::portDevicePath(7), "/dev/ttyUSB6");
}

}  // namespace
