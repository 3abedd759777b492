/*
 * Checks clsEnviron's COM port range and single-instance lock, and the name of the lock file. Each
 * test makes a RuntimeDir, which sets XDG_RUNTIME_DIR to a new empty folder and restores the old
 * value and removes the folder when it goes. Lock files therefore land only in that folder while a
 * test runs.
 */
#include "RuntimeDir.h"
#include "app/clsEnviron.h"
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

TEST(Environ, ComPortKeepsOnlyNumbersInRange) {
  struct Case {
    int set;
    int expected;  // the port in use afterwards, starting from 7
  };
  // The range kept is 1 to 256; each refused value leaves the 7 set just before it.
  const Case cases[] = {{1, 1},       {256, 256},     {128, 128},   {0, 7},
                        {257, 7},     {-1, 7},        {INT_MIN, 7}, {INT_MAX, 7}};
  // One folder serves every case; each clsEnviron is destroyed at the end of its iteration, so its
  // lock does not carry into the next.
  RuntimeDir dir;
  for (const Case& c : cases) {
    clsEnviron environment(clsEnviron::kMutexName);
    EXPECT_EQ(environment.GetComPort(), 1);
    ASSERT_EQ(environment.SetComPort(7), 7);
    EXPECT_EQ(environment.SetComPort(c.set), c.expected) << c.set;
    EXPECT_EQ(environment.GetComPort(), c.expected) << c.set;
  }
}

TEST(Environ, OneHolderAtATimeAndTheLockGoesWithIt) {
  RuntimeDir dir;
  ASSERT_FALSE(dir.path().empty());
  auto first = std::make_unique<clsEnviron>(clsEnviron::kMutexName);
  EXPECT_EQ(first->IsFirstInstance(), 1);
  {
    clsEnviron second(clsEnviron::kMutexName);
    // Refused while the first still holds the lock under the same name.
    EXPECT_EQ(second.IsFirstInstance(), 0);
  }
  clsEnviron otherName("another program");
  EXPECT_EQ(otherName.IsFirstInstance(), 1);
  // Releasing the first holder is what lets the next one be first.
  first.reset();
  clsEnviron next(clsEnviron::kMutexName);
  EXPECT_EQ(next.IsFirstInstance(), 1);
}

TEST(Environ, LockThatCannotBeMadeMeansNotFirst) {
  RuntimeDir dir;
  // The override lasts only until RuntimeDir's destructor puts the old value back.
  setenv("XDG_RUNTIME_DIR", (dir.path() + "/missing").c_str(), 1);
  clsEnviron environment(clsEnviron::kMutexName);
  EXPECT_EQ(environment.IsFirstInstance(), 0);
}

TEST(InstanceLock, FileNameIsSafeAndPrivateToTheUser) {
  RuntimeDir dir;
  EXPECT_EQ(platform::InstanceLock::lockFilePath(clsEnviron::kMutexName),
            dir.path() + "/Kova_QT-4321C_APP_Exclusive_Mutex_ZR-5310.lock");
  // The slash and the space become underscores, so the file stays in the runtime folder.
  EXPECT_EQ(platform::InstanceLock::lockFilePath("a/../b c"), dir.path() + "/a_.._b_c.lock");
  // An empty value makes the path fall back to a name carrying the user's id.
  setenv("XDG_RUNTIME_DIR", "", 1);
  const std::string fallback = platform::InstanceLock::lockFilePath("x");
  EXPECT_NE(fallback.find("/x-" + std::to_string(getuid()) + ".lock"), std::string::npos) << fallback;
}

}  // namespace
