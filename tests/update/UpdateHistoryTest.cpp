/*
 * Tests UpdateHistory against a file in a temporary folder. history() builds a new UpdateHistory
 * on the same path for each call, so every add and entries goes through the file rather than
 * shared memory. Every notice the history reports is appended to notices_, so a test can count
 * notices and look for a message in them. The cases cover trimming and order, file permissions,
 * contents or file kinds that cannot be read, and places where nothing can be written.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QJsonArray>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/TemporaryFolder.h"
#include "update/UpdateHistory.h"

namespace {

namespace fs = std::filesystem;

class UpdateHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  fs::path file() const { return fs::path(folder_.path()) / "zr5310-firmup" / "update-history.json"; }
  UpdateHistory history() {
    return UpdateHistory(file(), [this](const std::string& notice) { notices_.push_back(notice); });
  }
  // The run number goes into "time" as a string, so order can be checked: run 22 is the newest.
  static QJsonObject entry(int run) { return {{"time", QString::number(run)}, {"outcome", "completed"}}; }
  static std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  TemporaryFolder folder_{"zr5310-history"};
  std::vector<std::string> notices_;
};

TEST_F(UpdateHistoryTest, KeepsTheLastTwentyNewestFirstInAPrivateFile) {
  EXPECT_TRUE(history().entries().empty());
  // 22 adds with twenty kept drop runs 1 and 2, so newest first gives front 22 and back 3.
  for (int run = 1; run <= 22; ++run) ASSERT_TRUE(history().add(entry(run)));
  const std::vector<QJsonObject> entries = history().entries();
  ASSERT_EQ(entries.size(), UpdateHistory::kKept);
  EXPECT_EQ(entries.front()["time"], "22");
  EXPECT_EQ(entries.back()["time"], "3");
  EXPECT_TRUE(notices_.empty());
  struct stat info {};
  // lstat rather than stat, so a symlink at the path would fail S_ISREG instead of reporting its
  // target. 0600 means only the owner may read and write.
  ASSERT_EQ(::lstat(file().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// What cannot be read as the history is told, never read as one, and the
// next entry replaces a file of the user's; what is not one is left alone
// and the entry is lost, told.
TEST_F(UpdateHistoryTest, HistoryThatCannotBeReadIsToldAndReplaced) {
  // Checked after every case, this shows the link case neither reads nor writes through to the
  // link's target.
  const fs::path aside = fs::path(folder_.path()) / "aside";
  std::ofstream(aside) << "keep";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool replaced;
  };
  const auto writes = [](const char* text) { return [text](const fs::path& at) { std::ofstream(at) << text; }; };
  // replaced marks a regular file whose contents are rejected, which the next add overwrites. The
  // others are not regular files: add fails and adds a second notice. Opening a FIFO with no
  // writer for reading would block, so that case also shows reading does not hang.
  const Case cases[] = {
      {"not JSON", writes("{\"format\": \"zr5310-firmup update hist"), true},
      {"another file's JSON", writes("{\"entries\": []}"), true},
      {"an entry that is no object",
       writes("{\"format\": \"zr5310-firmup update history 1\", \"entries\": [3]}"), true},
      {"too long", [](const fs::path& at) { std::ofstream(at) << std::string(300 * 1024, ' '); }, true},
      {"FIFO without a writer", [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); }, false},
      {"link to a file", [&aside](const fs::path& at) { fs::create_symlink(aside, at); }, false},
      {"folder", [](const fs::path& at) { fs::create_directory(at); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices_.clear();
    // remove_all clears whatever the previous case left (folder, FIFO or link), and on a link it
    // removes the link, not aside.
    fs::remove_all(file());
    fs::create_directories(file().parent_path());
    c.make(file());
    EXPECT_TRUE(history().entries().empty());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find(file().string() + " cannot be read"), std::string::npos) << notices_[0];
    EXPECT_EQ(history().add(entry(1)), c.replaced);
    if (c.replaced) {
      const std::vector<QJsonObject> entries = history().entries();
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0]["time"], "1");
    } else {
      EXPECT_NE(notices_.back().find("Cannot write the history of updates " + file().string()), std::string::npos)
          << notices_.back();
    }
    EXPECT_EQ(readAll(aside), "keep");
  }
}

TEST_F(UpdateHistoryTest, HistoryThatCannotBeWrittenIsTold) {
  // A file where the folder belongs: no user, root included, can create
  // the history below it.
  std::ofstream(file().parent_path()) << "x";
  EXPECT_FALSE(history().add(entry(1)));
  ASSERT_FALSE(notices_.empty());
  EXPECT_NE(notices_.back().find("the update goes on without it"), std::string::npos) << notices_.back();
  notices_.clear();
  // An empty path has nowhere to write, so add fails with exactly one notice.
  UpdateHistory nowhere({}, [this](const std::string& notice) { notices_.push_back(notice); });
  EXPECT_FALSE(nowhere.add(entry(1)));
  EXPECT_EQ(notices_.size(), 1u);
}

}  // namespace
