/*
 * Tests the single-instance lock and the COM port setting of AppEnvironment. Each test has a fresh
 * folder as XDG_RUNTIME_DIR, so the locks it makes never meet those of a copy that really runs.
 * One environment is the first instance while it lives, a second with the same name is refused,
 * and the lock goes away with its holder. A lock that cannot be made, or a path taken by something
 * other than a regular file, is reported as not first, and a path problem is named.
 */
#include "support/TemporaryFolder.h"
#include "update/AppEnvironment.h"
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

TEST(Environ, ComPortKeepsOnlyNumbersInRange) {
  struct Case {
    int set;
    int expected;  // the port in use afterwards, starting from 7
  };
  // The accepted range is 1 to 256: 0, 257, -1 and both int limits are refused, leaving the 7 set
  // before them.
  const Case cases[] = {{1, 1},       {256, 256},     {128, 128},   {0, 7},
                        {257, 7},     {-1, 7},        {INT_MIN, 7}, {INT_MAX, 7}};
  const TemporaryFolder dir{"zr5310-rt", "XDG_RUNTIME_DIR"};
  for (const Case& c : cases) {
    // A fresh environment for each case starts at port 1, so a value kept from an earlier case
    // would show up here.
    AppEnvironment environment(AppEnvironment::kMutexName);
    EXPECT_EQ(environment.getComPort(), 1);
    ASSERT_EQ(environment.setComPort(7), 7);
    EXPECT_EQ(environment.setComPort(c.set), c.expected) << c.set;
    EXPECT_EQ(environment.getComPort(), c.expected) << c.set;
  }
}

TEST(Environ, OneHolderAtATimeAndTheLockGoesWithIt) {
  const TemporaryFolder dir{"zr5310-rt", "XDG_RUNTIME_DIR"};
  ASSERT_FALSE(dir.path().empty());
  auto first = std::make_unique<AppEnvironment>(AppEnvironment::kMutexName);
  EXPECT_EQ(first->isFirstInstance(), 1);
  {
    // The inner scope ends the second holder before the first is dropped, so its failed attempt
    // must not release the lock the first holds.
    AppEnvironment second(AppEnvironment::kMutexName);
    EXPECT_EQ(second.isFirstInstance(), 0);
  }
  // Another name means another lock file, so this one is first despite the first holder.
  AppEnvironment otherName("another program");
  EXPECT_EQ(otherName.isFirstInstance(), 1);
  // Destroying the first holder frees the lock for the next one.
  first.reset();
  AppEnvironment next(AppEnvironment::kMutexName);
  EXPECT_EQ(next.isFirstInstance(), 1);
}

TEST(Environ, LockThatCannotBeMadeMeansNotFirst) {
  const TemporaryFolder dir{"zr5310-rt", "XDG_RUNTIME_DIR"};
  // The runtime folder now names a folder that does not exist, so no lock file can be created, and
  // that counts as not first.
  setenv("XDG_RUNTIME_DIR", (dir.path().string() + "/missing").c_str(), 1);
  AppEnvironment environment(AppEnvironment::kMutexName);
  EXPECT_EQ(environment.isFirstInstance(), 0);
}

// Whatever stands at the lock's path instead of a lock file is told as
// such, with the path, and never as another copy running.
TEST(Environ, LockPathThatIsNotARegularFileIsToldAsSuch) {
  const TemporaryFolder dir{"zr5310-rt", "XDG_RUNTIME_DIR"};
  // The lock path is read only after the folder is in place, because the path follows
  // XDG_RUNTIME_DIR.
  const std::string lock = platform::InstanceLock::lockFilePath(AppEnvironment::kMutexName);
  const std::string aside = dir.path().string() + "/aside";
  std::ofstream(aside) << "x";
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"folder", [&] { std::filesystem::create_directory(lock); }},
      {"link to a file", [&] { std::filesystem::create_symlink(aside, lock); }},
      {"FIFO", [&] { ::mkfifo(lock.c_str(), 0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left at the lock path before making the next kind of object.
    std::filesystem::remove_all(lock);
    c.make();
    AppEnvironment environment(AppEnvironment::kMutexName);
    EXPECT_EQ(environment.isFirstInstance(), 0);
    EXPECT_NE(environment.lockProblem().find(lock + ": not a regular file"), std::string::npos)
        << environment.lockProblem();
  }
  // With the path cleared, the lock works again as usual; a second copy is refused without any
  // lockProblem text.
  std::filesystem::remove_all(lock);
  AppEnvironment first(AppEnvironment::kMutexName);
  AppEnvironment second(AppEnvironment::kMutexName);
  EXPECT_EQ(first.isFirstInstance(), 1);
  EXPECT_EQ(second.isFirstInstance(), 0);
  EXPECT_EQ(first.lockProblem(), "");
  EXPECT_EQ(second.lockProblem(), "") << "another copy is no problem of the lock";
}

TEST(InstanceLock, FileNameIsSafeAndPrivateToTheUser) {
  const TemporaryFolder dir{"zr5310-rt", "XDG_RUNTIME_DIR"};
  EXPECT_EQ(platform::InstanceLock::lockFilePath(AppEnvironment::kMutexName),
            dir.path().string() + "/Kova_QT-4321C_APP_Exclusive_Mutex_ZR-5310.lock");
  // Slashes and spaces in the name become underscores and the dots stay, so the name cannot leave
  // the folder.
  EXPECT_EQ(platform::InstanceLock::lockFilePath("a/../b c"), dir.path().string() + "/a_.._b_c.lock");
  // With an empty runtime folder, the fallback lock name carries the user's id, as
  // "/x-<uid>.lock".
  setenv("XDG_RUNTIME_DIR", "", 1);
  const std::string fallback = platform::InstanceLock::lockFilePath("x");
  EXPECT_NE(fallback.find("/x-" + std::to_string(getuid()) + ".lock"), std::string::npos) << fallback;
}

}  // namespace
