/*
 * Runs programEntry in this process with a given catalogue and collects the error boxes it would
 * show, so that nothing waits for a click. The tests cover a catalogue that cannot be used, a
 * second copy ending before anything else, a lock path that is a folder and is reported on
 * standard error, a bad window size value and a serial fatal error that aborts. Every box caption
 * is expected to be the running executable's file name. A fresh TemporaryFolder per test keeps the
 * instance lock away from any real copy.
 */
#include "support/TemporaryFolder.h"
#include "app/ProgramEntry.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "serial/ByteQueue.h"
#include "text/BuiltInCatalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Box {
  std::string text;
  std::string caption;
};

// Runs the entry routine in this process with the given text. The boxes it
// would show are collected instead, so that nothing waits for a click.
class ProgramEntryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The offscreen platform lets windows be created without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Every box is collected in order as text and caption, so a test can check both how many
    // appeared and what each said.
    platform::setErrorBoxHandler([this](const std::string& text, const std::string& caption) {
      boxes_.push_back({text, caption});
    });
  }
  // An empty handler is set back so that no later test sends boxes into a fixture that no longer
  // exists.
  void TearDown() override { platform::setErrorBoxHandler({}); }

  int run(AppEnvironment& environment, TextCatalogue& text, const std::vector<const char*>& lines) {
    char name[] = "zr5310-firmup";
    // argv ends with a null pointer, as main's own does, and argc is 1 for just the program name.
    char* argv[] = {name, nullptr};
    return programEntry(1, argv, environment, text, lines);
  }

  static std::string ownFileName() {
    // The caption is compared with the test binary's own file name, read through /proc/self/exe.
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
  }

  TemporaryFolder dir_{"zr5310-rt", "XDG_RUNTIME_DIR"};
  std::vector<Box> boxes_;
};

TEST_F(ProgramEntryTest, UnusableCatalogueGivesTheFatalBox) {
  // A lowercase value, a trailing space, a lowercase key, another key, a key with no value and no
  // lines at all: each must give the same fatal box, so only "#Sys_Ovl" followed by exactly "OVL"
  // passes.
  const std::vector<std::vector<const char*>> catalogues = {
      {"#Sys_Ovl", "ovl"},     {"#Sys_Ovl", "OVL "}, {"#sys_ovl", "OVL"},
      {"#Sys_Other", "OVL"},   {"#Sys_Ovl"},         {},
  };
  for (const auto& lines : catalogues) {
    boxes_.clear();
    AppEnvironment environment(AppEnvironment::kMutexName);
    TextCatalogue text;
    // The loop never runs: a window would keep this call from returning.
    EXPECT_EQ(run(environment, text, lines), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Fatal error !\nCannot open OVL file.\nInstall this application again !");
    EXPECT_EQ(boxes_[0].caption, ownFileName());
  }
}

TEST_F(ProgramEntryTest, SecondCopyEndsBeforeAnythingElse) {
  AppEnvironment running(AppEnvironment::kMutexName);
  ASSERT_EQ(running.isFirstInstance(), 1);
  AppEnvironment environment(AppEnvironment::kMutexName);
  TextCatalogue text;
  // The catalogue given is unusable, yet no box appears: the second copy ends before the catalogue
  // is even looked at.
  EXPECT_EQ(run(environment, text, {"#Sys_Ovl", "bad"}), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(text.setLines({}), 1);  // the catalogue was never given its lines
}

// The window has nowhere to say it but the terminal that started it.
TEST_F(ProgramEntryTest, LockThatCannotBeMadeIsToldOnStandardError) {
  const std::string lock = platform::InstanceLock::lockFilePath(AppEnvironment::kMutexName);
  // A folder at the lock's path makes the lock fail; the message must go to standard error and not
  // to a box.
  std::filesystem::create_directory(lock);
  AppEnvironment environment(AppEnvironment::kMutexName);
  TextCatalogue text;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(environment, text, {"#Sys_Ovl", "bad"}), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(lock + ": not a regular file"), std::string::npos) << err;
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProgramEntryTest, ErrorWhileCreatingTheWindowsIsShownAndEndsTheProgram) {
  AppEnvironment environment(AppEnvironment::kMutexName);
  TextCatalogue text;
  // The window size line holds "abc", so making the windows fails and the box quotes the value.
  EXPECT_EQ(run(environment, text, {"#Sys_Ovl", "OVL", "#Sys_AppTitle", "T", "#Sys_Form_Size", "abc", "200"}),
            0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_THAT(boxes_[0].text, testing::HasSubstr("'abc'"));
  EXPECT_EQ(boxes_[0].caption, ownFileName());
}

// A fatal error of the serial layer while the windows run shows the
// program's own box, then the process ends.
TEST_F(ProgramEntryTest, SerialFatalErrorShowsTheProgramsBoxAndAborts) {
  // The threadsafe style runs the death test in a freshly started copy of the test binary, which
  // copes with the threads the toolkit may start.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto runIntoAFatalError = [this] {
    // In the dying child, the box's text and caption are printed to standard error, where
    // EXPECT_EXIT matches them.
    platform::setErrorBoxHandler([](const std::string& text, const std::string& caption) {
      std::fprintf(stderr, "box[%s] caption[%s]\n", text.c_str(), caption.c_str());
    });
    AppEnvironment environment(AppEnvironment::kMutexName);
    TextCatalogue text;
    char name[] = "zr5310-firmup";
    char* argv[] = {name, nullptr};
    programEntry(1, argv, environment, text, kBuiltInCatalogue,
                 [](CautionWindow&, MainWindow&) { ByteQueue().at(0); });
  };
  EXPECT_EXIT(runIntoAFatalError(), testing::KilledBySignal(SIGABRT),
              "box\\[Out of cmcBuff element !\\] caption\\[" + ownFileName() + "\\]");
}

}  // namespace
