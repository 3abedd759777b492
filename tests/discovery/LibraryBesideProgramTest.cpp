// Built into a folder of its own that holds a fake libDevFinder.so.
#include "discovery/FakeLibrary.h"
#include "discovery/cmcUsbComSrch.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryBesideProgramTest, DefaultSearchBindsTheLibraryInTheProgramsFolder) {
  EXPECT_EQ(platform::executableDirectory(), BESIDE_DIRECTORY);
  FakeLibrary fake(std::string(BESIDE_DIRECTORY) + "/" + cmcUsbComSrch::kLibraryFile);
  ASSERT_NE(fake.state, nullptr);
  fake.addDevice("ZR-5310A", 42);

  cmcUsbComSrch search;
  ASSERT_TRUE(search.IsLoaded());
  EXPECT_EQ(search.FindSingleRadio(), 42);
  EXPECT_EQ(fake.state->openCalls, 1);
}

}  // namespace
