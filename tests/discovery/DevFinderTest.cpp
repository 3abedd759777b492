#include "discovery/FoundRecords.h"
#include "support/TemporaryFolder.h"
#include "discovery/RadioFinder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PortDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(!ports.path().empty()); }
  void TearDown() override {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }

  void write(const std::string& file, const std::string& text) {
    std::ofstream(dir / file, std::ios::binary) << text;
  }
  void addPort(const std::string& entry, const std::string& name) {
    write(entry, "");
    write(entry + ".name", name);
  }
  // The entry as a link to a pseudo-terminal, as the simulated radio makes it.
  void addTerminalPort(const std::string& entry, const std::string& name) {
    linkToTerminal(entry);
    write(entry + ".name", name);
  }
  // A link to a new pseudo-terminal, which nobody types on.
  void linkToTerminal(const std::string& file) {
    char path[64];
    ASSERT_EQ(openpty(&master, &slave, path, nullptr, nullptr), 0);
    fs::create_symlink(path, dir / file);
  }
  // The search in a thread of its own, so that a search that waits for good
  // fails the test instead of hanging it; then a writer comes and goes on
  // every FIFO and the terminal hangs up until the search ends.
  std::optional<Records> searchWithin(std::chrono::seconds limit, const std::vector<fs::path>& fifos) {
    std::future<Records> search = std::async(std::launch::async, searchRecords);
    if (search.wait_for(limit) == std::future_status::ready) return search.get();
    if (master >= 0) close(master);
    master = -1;
    while (search.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      for (const fs::path& fifo : fifos) close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    search.get();
    return std::nullopt;
  }

  TemporaryFolder ports{"zr5310-ports", "ZR5310_PORT_DIR"};
  const fs::path& dir = ports.path();
  int master = -1;
  int slave = -1;
};

TEST_F(PortDirectoryTest, ListsEntriesWithANameFileInPortOrder) {
  addPort("COM7", "ZR-5310A\nsecond line\n");
  addTerminalPort("COM129", "ZR-5310 TEST A\r\n");
  addPort("COM256", std::string(600, 'x'));
  // Cut where the euro sign that straddles the end begins, not inside it.
  addPort("COM250", std::string(537, 'x') + "\xE2\x82\xAC" + "tail");
  addPort("COM5", "");
  write("COM3", "");  // no name file
  write("COM12.name", "ZR-5310A");  // no device
  for (const char* entry : {"COM0", "COM257", "COM007", "COM+7", "COMx", "COM", "com8", "COM9.txt"})
    addPort(entry, "ZR-5310A");
  fs::create_symlink(dir / "gone", dir / "COM20");  // a device that has vanished
  write("COM20.name", "ZR-5310A");

  const Records expected = {
      {5, ""}, {7, "ZR-5310A"}, {129, "ZR-5310 TEST A"}, {250, std::string(537, 'x')},
      {256, std::string(539, 'x')}};
  EXPECT_EQ(searchRecords(), expected);
}

TEST_F(PortDirectoryTest, NameFilesThatAreNoRegularFilesAreNotListedAndNeverBlock) {
  addPort("COM4", "ZR-5310A");
  write("COM5", "");
  const fs::path fifo = dir / "COM5.name";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write("COM6", "");
  linkToTerminal("COM6.name");

  const std::optional<Records> found = searchWithin(std::chrono::seconds(5), {fifo});
  ASSERT_TRUE(found) << "the search waited on a name file that is no regular file";
  EXPECT_EQ(*found, (Records{{4, "ZR-5310A"}}));
}

TEST_F(PortDirectoryTest, WrongCallsGetAClearedRecordAndNoCrash) {
  addPort("COM7", "ZR-5310A");
  const int32_t handle = OpenDll();
  const int32_t other = OpenDll();
  EXPECT_NE(handle, 0);
  EXPECT_NE(other, 0);
  EXPECT_NE(handle, other);
  ASSERT_EQ(SearchUsbDev(handle), 1);
  const auto record = std::make_unique<UsbDevInfo>();
  for (int32_t index : {-1, 1, 1000}) {
    std::memset(record.get(), 0xEE, sizeof *record);
    EXPECT_EQ(GetUsbDev(handle, index, record.get()), 0) << index;
    EXPECT_TRUE(isCleared(*record)) << index;
  }
  EXPECT_EQ(GetUsbDev(other, 0, record.get()), 0);  // searched nothing yet
  EXPECT_EQ(GetUsbDev(handle, 0, nullptr), 0);
  EXPECT_EQ(SearchUsbDev(0), 0);
  EXPECT_EQ(CloseDll(handle), 1);
  EXPECT_EQ(CloseDll(handle), 0);
  EXPECT_EQ(SearchUsbDev(handle), 0);
  EXPECT_EQ(CloseDll(other), 1);
}

TEST_F(PortDirectoryTest, ProgramFindsTheRadioThroughTheLibrary) {
  RadioFinder search(DEVFINDER_LIBRARY);
  ASSERT_TRUE(search.isLoaded());
  EXPECT_EQ(search.findSingleRadio(), -1);

  addPort("COM3", "USB Serial Port");
  addTerminalPort("COM7", "ZR-5310A\n");
  EXPECT_EQ(search.findSingleRadio(), 7);
  EXPECT_EQ(search.radioList(), std::vector<std::string>{"ZR-5310A  COM=7"});

  addPort("COM200", "ZR-5310A");
  EXPECT_EQ(search.findSingleRadio(), 0);
}

}  // namespace
