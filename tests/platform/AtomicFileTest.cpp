/*
 * Checks platform::replaceFileAtomically on a real temporary folder. The function returns a false
 * value on success and a true one on failure.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "support/TemporaryFolder.h"

namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AtomicFileTest, ReplacesTheContentWholeAndLeavesNothingBeside) {
  TemporaryFolder folder;
  // Folders a and b do not exist yet, and the first write creates them.
  const std::filesystem::path file = folder.path() / "a" / "b" / "record";
  ASSERT_FALSE(platform::replaceFileAtomically(file, "first\n"));
  ASSERT_FALSE(platform::replaceFileAtomically(file, "second"));
  EXPECT_EQ(ReadAll(file), "second");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // Only the owner may read or write the file, and no temporary file is left beside it.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(AtomicFileTest, FailureLeavesTheOldContentAndSaysWhy) {
  TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "record";
  ASSERT_FALSE(platform::replaceFileAtomically(file, "old"));
  // A folder cannot be renamed over by a file, whoever runs the test.
  const std::filesystem::path folderInTheWay = folder.path() / "taken";
  std::filesystem::create_directories(folderInTheWay / "inside");
  // Writing over a non-empty folder fails, and so does writing below a regular file. Afterwards
  // only record and taken remain.
  EXPECT_TRUE(platform::replaceFileAtomically(folderInTheWay, "new"));
  EXPECT_TRUE(platform::replaceFileAtomically(file / "below", "x"));
  EXPECT_EQ(ReadAll(file), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            2);
}

}  // namespace
