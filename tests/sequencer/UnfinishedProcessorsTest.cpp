/*
 * Tests the record of processors whose writing was cut short. Each add or remove must reach the
 * file at once, so that a later record reads it back. Anything at the path that is not a regular
 * file in the expected format must read as every processor unfinished, with one notice naming the
 * path. The fixture builds records through open(), which gives no fallback and collects notices in
 * notices_ so tests can count them. Other tests give a fallback place, which must take the record
 * when its own place cannot be written. The last test checks how the default paths follow
 * XDG_STATE_HOME and HOME.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sequencer/UnfinishedProcessors.h"
#include "support/TemporaryFolder.h"

namespace {

// The record file must begin with this exact line; the tests compare whole file text against it,
// and a file without it counts as unreadable.
constexpr char kHeader[] = "# zr5310-firmup: processors whose writing was cut short\n";

class UnfinishedProcessorsTest : public ::testing::Test {
 protected:
  // The record sits two levels below the temporary folder, so its "state" parent does not exist
  // until something creates it.
  std::filesystem::path File() const { return folder_.path() / "state" / "unfinished"; }

  UnfinishedProcessors open(const std::filesystem::path& file) {
    // The fallback is an empty path, so a record made here has only its own place to write to.
    return UnfinishedProcessors({file, {}}, [this](const std::string& n) { notices_.push_back(n); });
  }

  void write(const std::string& content) {
    // std::ofstream creates no folders, so without this the content would never reach the file.
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << content;
  }

  // One flag per entry of kProcessors, in its order MainCpu, ControllerCpu, SubCpu, DvDsp, IfDsp;
  // for example, SubCpu and DvDsp unfinished gives {false, false, true, true, false}.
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
    // The later open() calls read the file while earlier records may still be alive, so each
    // change must already be on disk, not saved on destruction.
    UnfinishedProcessors record = open(File());
    EXPECT_EQ(Contents(record), std::vector<bool>(5, false)) << "no file is an empty record";
    record.add(Processor::SubCpu);
    record.add(Processor::DvDsp);
    // Adding DvDsp a second time must not give a second line, and removing MainCpu, which was
    // never added, must change nothing.
    record.add(Processor::DvDsp);
    record.remove(Processor::MainCpu);
  }
  std::ifstream in(File());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The header comes first, then one line per unfinished processor in kProcessors order.
  EXPECT_EQ(text, std::string(kHeader) + "SUB CPU\nDV DSP\n");

  UnfinishedProcessors next = open(File());
  EXPECT_EQ(Contents(next), (std::vector<bool>{false, false, true, true, false}));
  next.remove(Processor::SubCpu);
  next.remove(Processor::DvDsp);
  // After both removes, the file holds the header alone; it reads as an empty record and gives no
  // notice, unlike an empty file.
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
  // Each case is written as the whole file. Each must read as all five processors unfinished and
  // give exactly one notice, which names the path. The last case is a valid header followed by
  // 5000 empty lines.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"other first line", "SUB CPU\n"},
      {"unknown processor", std::string(kHeader) + "SUB CP\n"},
      {"extra spaces", std::string(kHeader) + "SUB CPU \n"},
      {"far too long", std::string(kHeader) + std::string(5000, '\n')},
  };
  for (const auto& [name, content] : cases) {
    // Cleared on each pass so that the notice count belongs to this case alone.
    notices_.clear();
    write(content);
    EXPECT_EQ(Contents(open(File())), std::vector<bool>(5, true)) << name;
    ASSERT_EQ(notices_.size(), 1u) << name;
    EXPECT_NE(notices_[0].find(File().string()), std::string::npos) << notices_[0];
  }
  notices_.clear();
  std::filesystem::remove(File());
  // A directory stands where the file should be.
  std::filesystem::create_directories(File());
  EXPECT_EQ(Contents(open(File())), std::vector<bool>(5, true)) << "a folder in its place";
  EXPECT_EQ(notices_.size(), 1u);
}

// What may stand at the record's path instead of a record: none is read
// (nor waited on), and each counts as every processor unfinished.
TEST_F(UnfinishedProcessorsTest, OnlyARegularFileIsReadAsTheRecord) {
  const std::filesystem::path aside = folder_.path() / "aside";
  // The aside file is a well-formed record naming SubCpu, so the link case shows that even a good
  // record is not read through a symlink.
  std::ofstream(aside) << kHeader << "SUB CPU\n";
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    bool needsRoot;
  };
  const Case cases[] = {
      {"FIFO without a writer", [](const auto& place) { ::mkfifo(place.c_str(), 0600); }, false},
      {"link to a good record", [&aside](const auto& place) { std::filesystem::create_symlink(aside, place); }, false},
      {"link to a terminal", [](const auto& place) { std::filesystem::create_symlink("/dev/tty", place); }, false},
      {"device node", [](const auto& place) { ::mknod(place.c_str(), S_IFCHR | 0600, makedev(1, 5)); }, true},
  };
  for (const Case& c : cases) {
    // Making a character device with mknod needs root, so without it the case is skipped and
    // reported.
    if (c.needsRoot && ::geteuid() != 0) {
      std::printf("skipped \"%s\": only root can make it; run as root\n", c.name);
      continue;
    }
    notices_.clear();
    // remove_all deletes a link or FIFO itself, not its target, so each case starts from an empty
    // place.
    std::filesystem::remove_all(File());
    std::filesystem::create_directories(File().parent_path());
    c.make(File());
    EXPECT_EQ(Contents(open(File())), std::vector<bool>(5, true)) << c.name;
    EXPECT_EQ(notices_.size(), 1u) << c.name;
  }
}

// When its own place cannot be written, the record goes to the fallback,
// which the next run reads too; once its own place works again, the
// fallback goes.
TEST_F(UnfinishedProcessorsTest, RecordThatCannotBeWrittenGoesToTheFallback) {
  // The fallback's "home" folder does not exist yet, so writing there must create it.
  const std::filesystem::path fallback = folder_.path() / "home" / ".fallback";
  struct Blocker {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;  // of the record's own path
  };
  const Blocker blockers[] = {
      // Even root cannot create a file below a file.
      {"file where the folder should be", [](const auto& place) { std::ofstream(place.parent_path()) << "x"; }},
      {"FIFO in the file's place", [](const auto& place) {
         // The parent folder exists, so only the FIFO stands in the file's way.
         std::filesystem::create_directories(place.parent_path());
         ::mkfifo(place.c_str(), 0600);
       }},
      {"link in the file's place", [](const auto& place) {
         std::filesystem::create_directories(place.parent_path());
         // The relative target does not exist, so the link dangles.
         std::filesystem::create_symlink("elsewhere", place);
       }},
  };
  for (const Blocker& b : blockers) {
    SCOPED_TRACE(b.name);
    // This clears the previous blocker and any record it left.
    std::filesystem::remove_all(File().parent_path());
    b.make(File());
    notices_.clear();
    const UnfinishedProcessors::Places places{File(), fallback};
    {
      // add returns true because the fallback takes the record when its own place refuses it.
      UnfinishedProcessors record(places, [this](const std::string& n) { notices_.push_back(n); });
      EXPECT_TRUE(record.add(Processor::ControllerCpu));
      // The last: what stands in the file's place may be unreadable first.
      ASSERT_FALSE(notices_.empty());
      // The notice must name both the path that failed and the fallback that was used.
      EXPECT_NE(notices_.back().find(File().string()), std::string::npos) << notices_.back();
      EXPECT_NE(notices_.back().find(fallback.string()), std::string::npos) << notices_.back();
    }
    // With the blocker gone, the own place works again, but it holds nothing; ControllerCpu can
    // come only from the fallback.
    std::filesystem::remove_all(File().parent_path());
    // An empty callback: this record's notices are not checked.
    UnfinishedProcessors next(places, {});
    EXPECT_TRUE(next.contains(Processor::ControllerCpu)) << "read from the fallback";
    // Changes that write the record, whatever it held.
    next.add(Processor::IfDsp);
    next.remove(Processor::IfDsp);
    EXPECT_FALSE(std::filesystem::exists(fallback));
    // The own file now holds the same set as the record in memory.
    EXPECT_EQ(Contents(open(File())), Contents(next));
    EXPECT_TRUE(next.contains(Processor::ControllerCpu));
    std::filesystem::remove_all(File().parent_path());
  }
}

// With no place that takes it, adding fails: the caller must not write.
TEST_F(UnfinishedProcessorsTest, RecordWithoutAnyPlaceRefusesTheAdd) {
  // blocked is a regular file, so nothing can be created below it.
  std::ofstream(folder_.path() / "blocked") << "x";
  // The cases are both places under the file, a fallback that is empty, and both places empty.
  const UnfinishedProcessors::Places cases[] = {
      {folder_.path() / "blocked" / "unfinished", folder_.path() / "blocked" / "fallback"},
      {folder_.path() / "blocked" / "unfinished", {}},
      {{}, {}},
  };
  for (const UnfinishedProcessors::Places& places : cases) {
    SCOPED_TRACE(places.file.string() + " | " + places.fallback.string());
    notices_.clear();
    UnfinishedProcessors record(places, [this](const std::string& n) { notices_.push_back(n); });
    EXPECT_FALSE(record.add(Processor::ControllerCpu));
    // add returned false, yet the processor stays in memory for this run.
    EXPECT_TRUE(record.contains(Processor::ControllerCpu)) << "kept for the run";
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find(places.file.string()), std::string::npos) << notices_[0];
    EXPECT_NE(notices_[0].find(places.fallback.string()), std::string::npos) << notices_[0];
    // A second add of a processor already held still returns false, so the result tells whether it
    // was stored, not whether it was new.
    EXPECT_FALSE(record.add(Processor::ControllerCpu)) << "still nowhere";
    // remove still clears the processor in memory when nothing can be written.
    record.remove(Processor::ControllerCpu);
    EXPECT_FALSE(record.contains(Processor::ControllerCpu));
  }
}

// defaultFile and fallbackFile are called after each change to the environment, so the test
// expects them to follow its current values.
TEST(UnfinishedProcessorsFile, FollowsTheStateFolderOfTheUser) {
  struct Case {
    const char* state;
    const char* home;
    const char* file;
    const char* fallback;
  };
  constexpr char kFallback[] = "/home/op/.zr5310-firmup-unfinished-processors";
  // A set, non-empty XDG_STATE_HOME is used as the state folder. If it is empty or unset,
  // HOME/.local/state is used instead. The fallback needs HOME, and with neither variable both
  // paths are empty.
  const Case cases[] = {
      {"/var/st", "/home/op", "/var/st/zr5310-firmup/unfinished-processors", kFallback},
      {"", "/home/op", "/home/op/.local/state/zr5310-firmup/unfinished-processors", kFallback},
      {nullptr, "/home/op", "/home/op/.local/state/zr5310-firmup/unfinished-processors", kFallback},
      {"/var/st", nullptr, "/var/st/zr5310-firmup/unfinished-processors", ""},
      {nullptr, nullptr, "", ""},
  };
  // getenv returns null for an unset variable, so the saved value falls back to an empty string.
  const std::string savedState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(UnfinishedProcessors::defaultFile().string(), c.file);
    EXPECT_EQ(UnfinishedProcessors::fallbackFile().string(), c.fallback);
  }
  // This puts both variables back for the tests that run after this one.
  setenv("XDG_STATE_HOME", savedState.c_str(), 1);
  setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
