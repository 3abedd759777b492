// The two ways the program writes its files (a stream it empties, a file it
// replaces whole) against what may stand at the path instead of a file of
// the user's: each is refused and left exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/PrivateFile.h"
#include "platform/ReplaceableFile.h"
#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& content, mode_t mode) {
  std::ofstream(file, std::ios::binary) << content;
  ::chmod(file.c_str(), mode);
}

// The entry itself: its kind, mode, owner and identity.
struct Entry {
  mode_t mode = 0;
  uid_t owner = 0;
  ino_t inode = 0;
  bool operator==(const Entry&) const = default;
};

Entry EntryAt(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  return {info.st_mode, info.st_uid, info.st_ino};
}

struct Hostile {
  const char* name;
  // Makes the entry at `place`; `aside` is a regular file it may lead to.
  std::function<void(const fs::path& place, const fs::path& aside)> make;
  bool needsRoot = false;
};

const Hostile kHostile[] = {
    {"link to a file", [](const fs::path& place, const fs::path& aside) { fs::create_symlink(aside, place); }},
    {"link to nothing", [](const fs::path& place, const fs::path&) { fs::create_symlink("absent", place); }},
    {"FIFO without a reader", [](const fs::path& place, const fs::path&) { ::mkfifo(place.c_str(), 0666); }},
    {"folder", [](const fs::path& place, const fs::path&) { fs::create_directory(place); }},
    {"device node", [](const fs::path& place, const fs::path&) {
       // The null device's numbers, under another name.
       ::mknod(place.c_str(), S_IFCHR | 0666, makedev(1, 3));
     }, true},
    {"file of another user", [](const fs::path& place, const fs::path&) {
       WriteFile(place, "theirs", 0644);
       if (::chown(place.c_str(), 65534, 65534) != 0) std::remove(place.c_str());
     }, true},
};

using Writer = std::function<std::error_code(const fs::path&)>;

std::error_code WriteByStream(const fs::path& path) {
  std::error_code error;
  std::FILE* file = platform::createPrivateFile(path.string(), error);
  if (file != nullptr) std::fclose(file);
  return error;
}

std::error_code WriteWhole(const fs::path& path) { return platform::replaceFileAtomically(path, "new"); }

TEST(ReplaceableFileTest, WhatIsNotARegularFileOfTheUserIsRefusedUntouched) {
  const std::pair<const char*, Writer> writers[] = {{"stream", WriteByStream}, {"whole", WriteWhole}};
  for (const Hostile& hostile : kHostile) {
    if (hostile.needsRoot && ::geteuid() != 0) {
      std::printf("skipped \"%s\": only root can make it; run as root\n", hostile.name);
      continue;
    }
    for (const auto& [how, write] : writers) {
      SCOPED_TRACE(std::string(hostile.name) + ", " + how);
      TemporaryFolder folder;
      const fs::path place = folder.path() / "written";
      const fs::path aside = folder.path() / "aside";
      WriteFile(aside, "keep", 0640);
      hostile.make(place, aside);
      const Entry before = EntryAt(place);
      ASSERT_NE(before.mode, 0u) << "the fixture was not made";
      const std::error_code error = write(place);
      EXPECT_TRUE(error == platform::FileRefusal::NotRegularFile || error == platform::FileRefusal::OwnedByAnother)
          << error.message();
      EXPECT_EQ(EntryAt(place), before);
      EXPECT_EQ(ReadAll(aside), "keep");
      EXPECT_EQ(EntryAt(aside).mode & 07777, 0640u);
      EXPECT_FALSE(fs::exists(folder.path() / "absent"));
    }
  }
}

// A file made here gets the private mode; a regular file of the user is
// written, and keeps the mode the user gave it.
TEST(ReplaceableFileTest, FilesOfTheUserAreWrittenAndOnlyNewOnesGetTheMode) {
  struct Case {
    const char* name;
    bool existing;
    mode_t mode;
  };
  const Case cases[] = {{"absent", false, 0600}, {"existing, readable by all", true, 0644}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const fs::path place = folder.path() / "written";
    if (c.existing) WriteFile(place, "old content, longer", c.mode);
    ASSERT_FALSE(WriteByStream(place));
    EXPECT_EQ(ReadAll(place), "");
    EXPECT_EQ(EntryAt(place).mode & 07777, c.mode);
  }
}

}  // namespace
