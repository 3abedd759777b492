#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sequencer/UnfinishedProcessors.h"
#include "support/TemporaryFolder.h"

namespace {

constexpr char kHeader[] = "# zr5310-firmup: processors whose writing was cut short\n";

class UnfinishedProcessorsTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder_.path() / "state" / "unfinished"; }

  UnfinishedProcessors open(const std::filesystem::path& file) {
    return UnfinishedProcessors(file, [this](const std::string& n) { notices_.push_back(n); });
  }

  void write(const std::string& content) {
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << content;
  }

  std::vector<bool> Contents(const UnfinishedProcessors& record) const {
    std::vector<bool> in;
    for (const Processor p : kProcessors) in.push_back(record.contains(p));
    return in;
  }

  TemporaryFolder folder_;
  std::vector<std::string> notices_;
};

TEST_F(UnfinishedProcessorsTest, ChangesReachTheFileAtOnceAndTheNextRunReadsThem) {
  {
    UnfinishedProcessors record = open(File());
    EXPECT_EQ(Contents(record), std::vector<bool>(5, false)) << "no file is an empty record";
    record.add(Processor::SubCpu);
    record.add(Processor::DvDsp);
    record.add(Processor::DvDsp);
    record.remove(Processor::MainCpu);
  }
  std::ifstream in(File());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, std::string(kHeader) + "SUB CPU\nDV DSP\n");

  UnfinishedProcessors next = open(File());
  EXPECT_EQ(Contents(next), (std::vector<bool>{false, false, true, true, false}));
  next.remove(Processor::SubCpu);
  next.remove(Processor::DvDsp);
  EXPECT_EQ(Contents(open(File())), std::vector<bool>(5, false));
  EXPECT_TRUE(notices_.empty());
  // Nothing but the record is left in its folder.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(File().parent_path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

// Whatever cannot be understood counts as every processor unfinished.
TEST_F(UnfinishedProcessorsTest, UnreadableFileMeansEveryProcessorIsWrittenAgain) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"other first line", "SUB CPU\n"},
      {"unknown processor", std::string(kHeader) + "SUB CP\n"},
      {"extra spaces", std::string(kHeader) + "SUB CPU \n"},
      {"far too long", std::string(kHeader) + std::string(5000, '\n')},
  };
  for (const auto& [name, content] : cases) {
    notices_.clear();
    write(content);
    EXPECT_EQ(Contents(open(File())), std::vector<bool>(5, true)) << name;
    ASSERT_EQ(notices_.size(), 1u) << name;
    EXPECT_NE(notices_[0].find(File().string()), std::string::npos) << notices_[0];
  }
  notices_.clear();
  std::filesystem::remove(File());
  std::filesystem::create_directories(File());
  EXPECT_EQ(Contents(open(File())), std::vector<bool>(5, true)) << "a folder in its place";
  EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(UnfinishedProcessorsTest, RecordThatCannotBeWrittenIsKeptForTheRun) {
  // A file where the folder should be: even root cannot create it.
  std::ofstream(folder_.path() / "blocked") << "x";
  UnfinishedProcessors record = open(folder_.path() / "blocked" / "unfinished");
  record.add(Processor::ControllerCpu);
  EXPECT_TRUE(record.contains(Processor::ControllerCpu));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("blocked/unfinished"), std::string::npos) << notices_[0];
  record.remove(Processor::ControllerCpu);
  EXPECT_FALSE(record.contains(Processor::ControllerCpu));

  notices_.clear();
  UnfinishedProcessors memoryOnly = open({});
  memoryOnly.add(Processor::IfDsp);
  EXPECT_TRUE(memoryOnly.contains(Processor::IfDsp));
  EXPECT_EQ(notices_.size(), 1u);
}

TEST(UnfinishedProcessorsFile, FollowsTheStateFolderOfTheUser) {
  struct Case {
    const char* state;
    const char* home;
    const char* file;
  };
  const Case cases[] = {
      {"/var/st", "/home/op", "/var/st/zr5310-firmup/unfinished-processors"},
      {"", "/home/op", "/home/op/.local/state/zr5310-firmup/unfinished-processors"},
      {nullptr, "/home/op", "/home/op/.local/state/zr5310-firmup/unfinished-processors"},
      {nullptr, nullptr, ""},
  };
  const std::string savedState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(UnfinishedProcessors::defaultFile().string(), c.file);
  }
  setenv("XDG_STATE_HOME", savedState.c_str(), 1);
  setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
