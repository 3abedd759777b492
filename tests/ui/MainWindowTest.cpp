#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <stdlib.h>
#include <string>
#include <vector>

#include "support/EchoingPeer.h"
#include "support/FakeLibrary.h"
#include "support/FaultLines.h"
#include "support/PtyPort.h"
#include "support/ShownTexts.h"
#include "platform/TickCount.h"
#include "app/WidgetNames.h"
#include "ui/UpdateWindows.h"

namespace {

constexpr int kRadioWaitMs = 20000;
// Screens reached without a radio come within milliseconds; the wait is
// only a bound for a loaded machine.
constexpr int kScreenWaitMs = 10000;

// ---- Layout ----

TEST(MainWindow, SitsAndLaysOutAsDesignedOn1024x768) {
  UpdateWindows w(FAKE_DEVFINDER);
  w.form->placeOnScreen(QSize(1024, 768));
  EXPECT_EQ(w.form->pos(), QPoint(292, 227));
  EXPECT_EQ(w.form->size(), QSize(440, 200));
  EXPECT_EQ(w.form->windowTitle().toStdString(), ShownTexts::load().windowTexts["main-title"]);
  EXPECT_FALSE(w.form->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(w.form->windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_TRUE(w.form->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
  EXPECT_EQ(w.form->findChild<QWidget*>(widget_names::kContentPanel)->geometry(), QRect(4, 32, 432, 164));
  EXPECT_EQ(w.form->findChild<QProgressBar*>(widget_names::kProgressBar)->geometry(), QRect(10, 112, 412, 16));
  EXPECT_EQ(w.Message()->geometry(), QRect(10, 10, 412, 138));

  w.Agree();
  EXPECT_EQ(w.start()->geometry(), QRect(252, 138, 82, 24));
  EXPECT_EQ(w.Exit()->geometry(), QRect(338, 138, 82, 24));
  EXPECT_EQ(w.start()->font().pixelSize(), 12);
}

TEST(MainWindow, CaptionShowsThePercentWhileWriting) {
  struct Case {
    int position;
    const char* caption;
  };
  const Case cases[] = {
      {128, " 50% - T"}, {255, "100% - T"}, {0, "  0% - T"}, {2, "  0% - T"}, {3, "  1% - T"}, {26, " 10% - T"},
  };
  for (const Case& c : cases) EXPECT_EQ(MainWindow::writingCaption(c.position, "T"), c.caption) << c.position;
}

// ---- The radio search, with a search library the test controls ----

// A clock the test moves by hand, so that the 3000 ms between searches
// pass at once.
struct ManualClock {
  ManualClock() { platform::setTickSource([this] { return now; }); }
  ~ManualClock() { platform::setTickSource({}); }
  // Moves the time, then lets the windows tick at it.
  void Advance(UpdateWindows& w, uint32_t ms) {
    now += ms;
    ASSERT_TRUE(w.RunTicks(3));
  }
  uint32_t now = 1000;
};

TEST(MainWindow, NoRadioShowsRadioNotFoundAfterFourAttempts3000msApart) {
  ManualClock clock;
  FakeLibrary fake(FAKE_DEVFINDER);
  UpdateWindows w(FAKE_DEVFINDER);
  w.Agree();
  w.start()->click();
  EXPECT_EQ(w.form->currentScreen(), Screen::Searching);
  clock.Advance(w, 49);
  EXPECT_EQ(fake.state->openCalls, 0);  // the first search waits 50 ms
  clock.Advance(w, 1);
  EXPECT_EQ(fake.state->openCalls, 1);
  for (int attempt = 2; attempt <= 4; ++attempt) {
    clock.Advance(w, 2999);
    EXPECT_EQ(fake.state->openCalls, attempt - 1);
    EXPECT_EQ(w.form->currentScreen(), Screen::Searching);
    clock.Advance(w, 1);
    EXPECT_EQ(fake.state->openCalls, attempt);
  }
  EXPECT_EQ(w.form->currentScreen(), Screen::RadioNotFound);
  EXPECT_EQ(w.beeps, 1);
  clock.Advance(w, 10000);
  EXPECT_EQ(fake.state->openCalls, 4);  // nothing more is searched

  w.start()->click();  // Retry
  EXPECT_EQ(w.form->currentScreen(), Screen::ConnectionInstructions);
}

TEST(MainWindow, TwoRadiosShowSeveralRadiosAtOnceWithOneBeep) {
  FakeLibrary fake(FAKE_DEVFINDER);
  fake.addDevice("ZR-5310 Boot A", 3);
  fake.addDevice("ZR-5310 Boot A", 4);
  UpdateWindows w(FAKE_DEVFINDER);
  w.Agree();
  w.start()->click();
  ASSERT_TRUE(w.WaitForScreen(Screen::SeveralRadios, kScreenWaitMs));
  QTest::qWait(100);
  EXPECT_EQ(fake.state->openCalls, 1);
  EXPECT_EQ(w.beeps, 1);
  EXPECT_EQ(w.start()->text(), "Retry");
  EXPECT_EQ(w.Exit()->text(), "Cancel");

  w.start()->click();
  EXPECT_EQ(w.form->currentScreen(), Screen::ConnectionInstructions);
  EXPECT_EQ(w.Exit()->text(), "Cancel");
}

// A port the environment cannot hold must not send the sequencer to the
// port it held before, where another device may sit.
TEST(MainWindow, PortOutsideTheRangeShowsPortOpenFailedAndSendsNothing) {
  SimulatedRadio radio;  // on COM3, the port the environment already holds
  ASSERT_TRUE(radio.started);
  FakeLibrary fake(FAKE_DEVFINDER);
  fake.addDevice("ZR-5310 Boot A", 300);
  UpdateWindows w(FAKE_DEVFINDER);
  ASSERT_EQ(w.environment.setComPort(3), 3);
  w.Agree();
  w.start()->click();
  ASSERT_TRUE(w.WaitForScreen(Screen::PortOpenFailed, kScreenWaitMs));
  EXPECT_EQ(w.beeps, 1);
  QTest::qWait(500);
  EXPECT_EQ(w.form->currentScreen(), Screen::PortOpenFailed);
  EXPECT_EQ(w.environment.getComPort(), 3);
  EXPECT_TRUE(w.start()->isEnabled());  // the sequencer stayed idle
  EXPECT_EQ(radio.stop()["bytes_in"].toInt(), 0);
}

// ---- Closing ----

// Each way of reaching a screen on which the user may leave.
struct Reach {
  const char* name;
  Screen screen;
  std::function<void(UpdateWindows&, FakeLibrary&)> go;
};

// The screens reached without a radio on which the user may leave.
const Reach kLeavableReaches[] = {
      {"never shown", Screen::Caution, [](UpdateWindows&, FakeLibrary&) {}},
      {"instructions", Screen::ConnectionInstructions, [](UpdateWindows& w, FakeLibrary&) { w.Agree(); }},
      {"two radios", Screen::SeveralRadios,
       [](UpdateWindows& w, FakeLibrary& fake) {
         fake.addDevice("ZR-5310 Boot A", 3);
         fake.addDevice("ZR-5310 Boot A", 4);
         w.Agree();
         w.start()->click();
         w.WaitForScreen(Screen::SeveralRadios, kScreenWaitMs);
       }},
};

TEST(MainWindow, ClosingIsAllowedOutsideTheWritingScreensAndEndsTheProgram) {
  for (const Reach& reach : kLeavableReaches) {
    SCOPED_TRACE(reach.name);
    FakeLibrary fake(FAKE_DEVFINDER);
    UpdateWindows w(FAKE_DEVFINDER);
    reach.go(w, fake);
    ASSERT_EQ(w.form->currentScreen(), reach.screen);
    EXPECT_TRUE(w.form->close());
    EXPECT_TRUE(w.Ended());
    EXPECT_FALSE(w.caution.isVisible());
  }
}

// Escape is the negative answer, "Cancel" here, pressed where the focus is.
TEST(MainWindow, EscapeCancelsWhereThereIsCancel) {
  for (const Reach& reach : kLeavableReaches) {
    if (reach.screen == Screen::Caution) continue;  // the window is not on view
    SCOPED_TRACE(reach.name);
    FakeLibrary fake(FAKE_DEVFINDER);
    UpdateWindows w(FAKE_DEVFINDER);
    reach.go(w, fake);
    ASSERT_EQ(w.form->currentScreen(), reach.screen);
    ASSERT_EQ(w.Exit()->text(), "Cancel");
    QTest::keyClick(w.form->focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(w.Ended());
  }
}

// The screen reader's view of the main window: the message box names
// itself, carries no description of its own where a button speaks, and
// takes the focus, with the screen's text, where no button is shown.
TEST(MainWindow, SearchingScreenTakesTheFocusToTheMessage) {
  FakeLibrary fake(FAKE_DEVFINDER);
  UpdateWindows w(FAKE_DEVFINDER);
  w.Agree();
  EXPECT_EQ(w.Message()->accessibleName(), "Message");
  EXPECT_EQ(w.Exit()->accessibleDescription(), w.Message()->toPlainText());
  EXPECT_EQ(w.Message()->accessibleDescription(), QString());
  w.start()->click();
  ASSERT_EQ(w.form->currentScreen(), Screen::Searching);
  EXPECT_EQ(w.form->focusWidget(), w.Message());
  EXPECT_EQ(w.Message()->accessibleDescription(), "Connecting to the ZR-5310.");
  EXPECT_EQ(w.Exit()->accessibleDescription(), QString());
  // Nothing to answer: Escape leaves the search alone.
  QTest::keyClick(w.form->focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(w.Ended());
  EXPECT_EQ(w.form->currentScreen(), Screen::Searching);
}

// ---- With the simulated radio ----

TEST(MainWindow, CancelOnTheInstructionsEndsWithoutAByteToTheRadio) {
  SimulatedRadio radio;
  ASSERT_TRUE(radio.started);
  UpdateWindows w(DEVFINDER_LIBRARY);
  w.Agree();
  ASSERT_EQ(w.form->currentScreen(), Screen::ConnectionInstructions);
  EXPECT_EQ(w.form->focusWidget(), w.Exit());  // a key press on the focus cancels
  w.Exit()->click();
  EXPECT_TRUE(w.Ended());
  QTest::qWait(300);
  const QJsonObject summary = radio.stop();
  ASSERT_FALSE(summary.isEmpty());
  EXPECT_EQ(summary["bytes_in"].toInt(), 0);
}

// The radio's versions decide the question; "No" releases the radio.
struct Question {
  const char* name;
  std::vector<std::string> radio;  // options of the simulated radio
  Screen screen;
  const char* firstLine;
};

TEST(MainWindow, NoOnTheQuestionsReleasesTheRadio) {
  const std::string firmware = DumpFirmware(::testing::TempDir() + "ui-firmware");
  ASSERT_FALSE(firmware.empty());
  std::vector<std::string> downgrade =
      CarryingFirmware(firmware, {"main", "controller", "sub", "dvdsp", "ifdsp"});
  downgrade.insert(downgrade.end(), {"--newer", "main"});
  const Question questions[] = {
      {"blank radio", {}, Screen::UpdateQuestion, "Updating the firmware. It will take approx. 9 minutes."},
      {"only the SUB CPU differs", CarryingFirmware(firmware, {"main", "controller", "dvdsp", "ifdsp"}),
       Screen::UpdateQuestion,
       "Updating the firmware. It will take approx. 1 minute."},
      {"newer MAIN CPU", downgrade, Screen::DowngradeQuestion, "The currently installed ZR-5310's firmware is a newer version."},
  };
  for (const Question& q : questions) {
    SCOPED_TRACE(q.name);
    SimulatedRadio radio(q.radio);
    ASSERT_TRUE(radio.started);
    UpdateWindows w(DEVFINDER_LIBRARY);
    w.Agree();
    w.start()->click();
    ASSERT_TRUE(w.WaitForScreen(q.screen, kRadioWaitMs));
    EXPECT_EQ(w.Message()->document()->begin().text().toStdString(), q.firstLine);
    EXPECT_EQ(w.start()->text(), "Yes");
    EXPECT_EQ(w.Exit()->text(), "No");
    EXPECT_EQ(w.beeps, 0);
    w.Exit()->click();
    EXPECT_TRUE(w.Ended());
    const QJsonObject summary = radio.stop();
    EXPECT_EQ(summary["releases"].toInt(), 1);
  }
}

// A radio that echoes every byte and keeps its side of the terminal open
// hears only the version request and the release byte after "No", all while
// the terminal is raw at 38400 baud: the port is put back to its settings
// only once the release byte's echo is in.
TEST(MainWindow, NoOnTheQuestionLeavesTheLineQuiet) {
  PtyPort line(3);
  line.publishName("ZR-5310 Boot A");
  EchoingPeer radio(line);
  UpdateWindows w(DEVFINDER_LIBRARY);
  ASSERT_TRUE(w.ReachUpdateQuestion(kRadioWaitMs));
  w.Exit()->click();
  EXPECT_TRUE(w.Ended());
  EXPECT_EQ(releaseFaults(radio.finish(std::chrono::milliseconds(300))), std::vector<std::string>{});
}

// Escape is "No" on the questions: the radio is released as well.
TEST(MainWindow, EscapeOnTheUpdateQuestionReleasesTheRadio) {
  SimulatedRadio radio;
  ASSERT_TRUE(radio.started);
  UpdateWindows w(DEVFINDER_LIBRARY);
  ASSERT_TRUE(w.ReachUpdateQuestion(kRadioWaitMs));
  QTest::keyClick(w.form->focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(w.Ended());
  EXPECT_EQ(radio.stop()["releases"].toInt(), 1);
}

TEST(MainWindow, YesOnTheDowngradeQuestionAsksToStart) {
  const std::string firmware = DumpFirmware(::testing::TempDir() + "ui-firmware");
  ASSERT_FALSE(firmware.empty());
  std::vector<std::string> options = CarryingFirmware(firmware, {"main", "controller", "sub", "dvdsp", "ifdsp"});
  options.insert(options.end(), {"--newer", "ifdsp"});
  SimulatedRadio radio(options);
  ASSERT_TRUE(radio.started);
  UpdateWindows w(DEVFINDER_LIBRARY);
  w.Agree();
  w.start()->click();
  ASSERT_TRUE(w.WaitForScreen(Screen::DowngradeQuestion, kRadioWaitMs));
  w.start()->click();
  EXPECT_EQ(w.form->currentScreen(), Screen::UpdateQuestion);
  EXPECT_EQ(w.Message()->document()->begin().text().toStdString(),
            "Updating the firmware. It will take approx. 2 minutes.");
  EXPECT_EQ(w.form->focusWidget(), w.Exit());
}

// After MAIN CPU the radio restarts and is searched for again while its
// writing screen stays up; when it never returns the search gives up with
// "radio not found", and only then may the window close.
TEST(MainWindow, RadioThatDoesNotReturnAfterARestartShowsRadioNotFound) {
  const std::string firmware = DumpFirmware(::testing::TempDir() + "ui-firmware");
  ASSERT_FALSE(firmware.empty());
  std::vector<std::string> options = CarryingFirmware(firmware, {"controller", "sub", "dvdsp", "ifdsp"});
  options.push_back("--no-return");
  SimulatedRadio radio(options);
  ASSERT_TRUE(radio.started);
  UpdateWindows w(DEVFINDER_LIBRARY);
  ASSERT_TRUE(w.ReachUpdateQuestion(kRadioWaitMs));
  w.start()->click();  // Yes
  ASSERT_TRUE(w.WaitForScreen(Screen::WritingMainCpu, kRadioWaitMs));
  EXPECT_FALSE(w.form->close());
  EXPECT_FALSE(w.caution.close());

  std::vector<Screen> screens = {Screen::WritingMainCpu};
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (screens.back() != w.form->currentScreen()) screens.push_back(w.form->currentScreen());
  });
  poll.start(1);
  // Writing, the restart, then four searches 3000 ms apart.
  ASSERT_TRUE(RunUntil([&] { return w.form->currentScreen() == Screen::RadioNotFound; }, 60000));
  poll.stop();
  EXPECT_EQ(screens, (std::vector<Screen>{Screen::WritingMainCpu, Screen::RadioNotFound}));
  EXPECT_EQ(w.beeps, 1);
  EXPECT_EQ(w.start()->text(), "Retry");
  EXPECT_EQ(w.form->focusWidget(), w.Exit());
  EXPECT_TRUE(w.form->close());
  EXPECT_TRUE(w.Ended());
  EXPECT_EQ(radio.stop()["vanishes"].toInt(), 1);
}

// The faults of the command line's table, from the window: the screen names
// only the step that failed; the terminal that started the window hears the
// command line's failure line and where the history of updates is.
TEST(MainWindow, FaultsTellTheTerminalWhatTheRadioDid) {
  const std::string firmware = DumpFirmware(::testing::TempDir() + "ui-firmware");
  ASSERT_FALSE(firmware.empty());
  struct Fault {
    const char* name;
    std::vector<const char*> carried;
    std::vector<std::string> options;
    bool asks;  // the versions are read, and the question answered, first
    Screen screen;
    const char* line;
  };
  const std::vector<const char*> all(std::begin(kSimProcessors), std::end(kSimProcessors));
  const std::vector<const char*> allButSub = {"main", "controller", "dvdsp", "ifdsp"};
  const Fault faults[] = {
      {"refused model", {}, {"--refuse", "model"}, true, Screen::CannotUpdate, fault_lines::kRefusedModel},
      {"refused frame", allButSub, {"--nak-frame", "sub:3"}, true, Screen::UpdateFailedSubCpu,
       fault_lines::kRefusedFrame},
      {"unanswered frame", all, {"--older", "ifdsp", "--silent-frame", "ifdsp:5"}, true, Screen::UpdateFailedIfDsp,
       fault_lines::kUnansweredFrame},
      {"wrong echo", {}, {"--wrong-echo", "1"}, false, Screen::NoAnswer, fault_lines::kWrongEcho},
      {"refused check-sum", allButSub, {"--wrong-checksum"}, true, Screen::UpdateFailedSubCpu,
       fault_lines::kRefusedChecksum},
      {"vanished mid-frame", all, {"--older", "ifdsp", "--vanish-at", "ifdsp:5", "--no-return"}, true,
       Screen::UpdateFailedIfDsp, fault_lines::kVanished},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    std::vector<std::string> options = CarryingFirmware(firmware, f.carried);
    options.insert(options.end(), f.options.begin(), f.options.end());
    SimulatedRadio radio(options);
    ASSERT_TRUE(radio.started);
    UpdateWindows w(DEVFINDER_LIBRARY);
    if (f.asks) {
      ASSERT_TRUE(w.ReachUpdateQuestion(kRadioWaitMs));
    } else {
      w.Agree();
    }
    ::testing::internal::CaptureStderr();
    w.start()->click();  // Yes, or OK on the instructions
    const bool failed = w.WaitForScreen(f.screen, kRadioWaitMs);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed) << err;
    EXPECT_NE(err.find(std::string(f.line) + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("update-history.json (zr5310-update history shows it)"), std::string::npos) << err;
    EXPECT_EQ(w.beeps, 1);
  }
}

// The run that waited for the radio ends with the port closed, so Retry is
// offered for real: a fresh search finds the radio once it is back, the
// versions are read again and the update resumes after the MAIN CPU.
TEST(MainWindow, RetryAfterARadioThatDidNotReturnResumesTheUpdate) {
  const std::string firmware = DumpFirmware(::testing::TempDir() + "ui-firmware");
  ASSERT_FALSE(firmware.empty());
  std::string flash = ::testing::TempDir() + "ui-flash-XXXXXX";
  ASSERT_NE(::mkdtemp(flash.data()), nullptr);
  std::vector<std::string> options = CarryingFirmware(firmware, {"controller", "sub", "dvdsp", "ifdsp"});
  options.insert(options.end(), {"--no-return", "--dump", flash});
  SimulatedRadio radio(options);
  ASSERT_TRUE(radio.started);
  UpdateWindows w(DEVFINDER_LIBRARY);
  ASSERT_TRUE(w.ReachUpdateQuestion(kRadioWaitMs));
  w.start()->click();  // Yes
  ASSERT_TRUE(w.WaitForScreen(Screen::RadioNotFound, 60000));
  ASSERT_TRUE(w.RunTicks(2));
  EXPECT_TRUE(w.start()->isEnabled());
  EXPECT_EQ(w.form->currentScreen(), Screen::RadioNotFound);

  // The radio is switched on again with what its flash holds.
  radio.stop();
  std::vector<std::string> again;
  for (const char* name : kSimProcessors)
    again.insert(again.end(), {"--load", std::string(name) + "=" + flash + "/" + name + ".bin"});
  ASSERT_TRUE(radio.process.start(again));
  w.start()->click();  // Retry
  EXPECT_EQ(w.form->currentScreen(), Screen::ConnectionInstructions);
  w.start()->click();  // OK
  ASSERT_TRUE(w.WaitForScreen(Screen::NotNeeded, kRadioWaitMs));
  EXPECT_EQ(w.beeps, 1);
}

}  // namespace
