// The Win32 bodies of the platform stand-ins, run under wine. Built into the
// programs' folder, so that DevFinder.dll lies beside it as it does beside
// the program.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/InstanceLock.h"
#include "platform/LiteralPath.h"
#include "platform/PortPath.h"
#include "platform/RegularFile.h"
#include "platform/SharedLibrary.h"
#include "platform/StateFolder.h"
#include "platform/TickCount.h"

namespace {

// A fresh folder of this test program's own under the temp folder.
std::filesystem::path freshFolder(const char* name) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::string contentOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Our count read between two readings of the system's own millisecond count.
struct TickSample {
  uint32_t systemBefore;
  uint32_t ours;
  uint32_t systemAfter;
};

TickSample sampleTicks() {
  const uint32_t before = GetTickCount();
  const uint32_t ours = platform::tickCount();
  return {before, ours, GetTickCount()};
}

TEST(Win32TickCountTest, FollowsTheSystemsMillisecondCount) {
  const TickSample first = sampleTicks();
  Sleep(200);
  const TickSample second = sampleTicks();
  for (const TickSample& sample : {first, second})
    EXPECT_LE(sample.ours - sample.systemBefore, sample.systemAfter - sample.systemBefore);
  // The system's count moves in steps of its timer (10 to 16 ms, and wine's
  // lags a step more), so a 200 ms sleep reads as no less than 150.
  EXPECT_GE(second.ours - first.ours, 150u);
  EXPECT_LE(second.ours - first.ours, 1000u);
}

TEST(Win32InstanceLockTest, SecondHolderOfTheNameIsRefusedUntilTheFirstLetsGo) {
  const std::string name = "zr5310 win32 test lock " + std::to_string(GetCurrentProcessId());
  {
    platform::InstanceLock first(name);
    ASSERT_TRUE(first.held());
    platform::InstanceLock second(name);
    EXPECT_FALSE(second.held());
    platform::InstanceLock other(name + " other");
    EXPECT_TRUE(other.held());
  }
  platform::InstanceLock again(name);
  EXPECT_TRUE(again.held());
}

TEST(Win32PortPathTest, PortsAreDeviceNamespaceComNames) {
  EXPECT_EQ(platform::portDevicePath(3), "\\\\.\\COM3");
  EXPECT_EQ(platform::portDevicePath(256), "\\\\.\\COM256");
  EXPECT_EQ(platform::portDevicePath(0), "");
  EXPECT_EQ(platform::portDevicePath(257), "");
  EXPECT_EQ(platform::portNumberOfDevice("COM12"), 12);
  EXPECT_EQ(platform::portNumberOfDevice("COM0"), -1);
  EXPECT_EQ(platform::portNumberOfDevice("COM257"), -1);
  EXPECT_EQ(platform::portNumberOfDevice("COM3x"), -1);
  EXPECT_EQ(platform::portNumberOfDevice("LPT1"), -1);
}

TEST(Win32SharedLibraryTest, BareNameLoadsTheLibraryBesideTheProgram) {
  const std::string dir = platform::executableDirectory();
  ASSERT_FALSE(dir.empty());
  platform::LibraryHandle library = platform::loadLibrary("DevFinder.dll");
  ASSERT_NE(library, nullptr);
  char loaded[MAX_PATH] = {};
  GetModuleFileNameA(static_cast<HMODULE>(library), loaded, sizeof loaded);
  EXPECT_EQ(std::string(loaded), dir + "\\DevFinder.dll");
  for (const char* entry : {"OpenDll", "SearchUsbDev", "GetUsbDev", "CloseDll"})
    EXPECT_NE(platform::libraryEntry(library, entry), nullptr) << entry;
  EXPECT_EQ(platform::libraryEntry(library, "NoSuchEntry"), nullptr);
  platform::freeLibrary(library);
  EXPECT_EQ(platform::loadLibrary("NoSuchLibrary.dll"), nullptr);
}

TEST(Win32AtomicFileTest, ReplacesTheContentAndLeavesNoTemporaryFile) {
  const std::filesystem::path folder = freshFolder("zr5310-atomic");
  const std::filesystem::path file = folder / "state" / "record";
  ASSERT_FALSE(platform::replaceFileAtomically(file, "first"));
  ASSERT_FALSE(platform::replaceFileAtomically(file, "second"));
  EXPECT_EQ(contentOf(file), "second");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
  std::filesystem::remove_all(folder);
}

// Names that Windows takes for devices (COM3, COM3.name, NUL) stay the
// files in the folder when taken literally, and what exists is the file.
TEST(Win32LiteralPathTest, DeviceLikeNamesInAFolderAreItsOwnFiles) {
  const std::filesystem::path folder = freshFolder("zr5310-literal");
  const std::string dir = folder.generic_string();
  for (const char* name : {"COM3", "COM3.name", "NUL"}) {
    const std::string literal = platform::literalPath(dir + "/" + name);
    EXPECT_EQ(literal.rfind("\\\\?\\", 0), 0u) << literal;
    EXPECT_EQ(literal.substr(literal.size() - std::strlen(name) - 1), std::string("\\") + name) << literal;
    EXPECT_FALSE(platform::entryExists(dir + "/" + name)) << name;
    std::ofstream(literal, std::ios::binary) << "ZR-5310\n";
    EXPECT_TRUE(platform::entryExists(dir + "/" + name)) << name;
    EXPECT_EQ(platform::readRegularFile(literal, 64), std::optional<std::string>("ZR-5310\n")) << name;
  }
  std::filesystem::remove_all(std::filesystem::path(platform::literalPath(dir)));
}

TEST(Win32StateFolderTest, IsTheUsersLocalApplicationDataFolder) {
  const char* local = std::getenv("LOCALAPPDATA");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(platform::userStateFolder(), std::filesystem::path(local));
  EXPECT_TRUE(std::filesystem::is_directory(platform::userStateFolder()));
}

}  // namespace
