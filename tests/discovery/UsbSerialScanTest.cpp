// Runs under umockdev-run with usb-serial.umockdev as the system's devices.
#include "discovery/FoundRecords.h"
#include "discovery/RadioFinder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class UsbSerialScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("UMOCKDEV_DIR"), nullptr) << "must run under umockdev-run";
    unsetenv("ZR5310_PORT_DIR");
  }
};

TEST_F(UsbSerialScanTest, ListsUsbSerialDevicesWithProductNameAndPort) {
  // Not listed: ttyS0 (no USB parent) and ttyACM5, whose parent is a PCI
  // device even though that one carries a product of the radio's name.
  // ttyUSB3's USB device gives no product string: listed without a name.
  const Records expected = {{3, "USB-Serial Controller"},
                            {4, ""},
                            {7, "ZR-5310A"},
                            {129, "ZR-5310 Transceiver A"}};
  EXPECT_EQ(searchRecords(), expected);
}

TEST_F(UsbSerialScanTest, ProgramSeesBothRadios) {
  RadioFinder search(DEVFINDER_LIBRARY);
  ASSERT_TRUE(search.isLoaded());
  EXPECT_EQ(search.findSingleRadio(), 0);
  EXPECT_EQ(search.radioList(),
            (std::vector<std::string>{"ZR-5310A  COM=7", "ZR-5310 Transceiver A  COM=129"}));
}

TEST_F(UsbSerialScanTest, EmptyPortDirectoryMeansTheRealDevices) {
  setenv("ZR5310_PORT_DIR", "", 1);
  EXPECT_EQ(searchRecords().size(), 4u);
}

}  // namespace
