// Built into a folder of its own that holds a fake libDevFinder.so.
#include "support/FakeLibrary.h"
#include "discovery/RadioFinder.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryBesideProgramTest, DefaultSearchBindsTheLibraryInTheProgramsFolder) {
  EXPECT_EQ(platform::executableDirectory(), BESIDE_DIRECTORY);
  FakeLibrary fake(std::string(BESIDE_DIRECTORY) + "/" + RadioFinder::kLibraryFile);
  ASSERT_NE(fake.state, nullptr);
  fake.addDevice("ZR-5310A", 42);

  RadioFinder search;
  ASSERT_TRUE(search.isLoaded());
  EXPECT_EQ(search.findSingleRadio(), 42);
  EXPECT_EQ(fake.state->openCalls, 1);
}

}  // namespace
