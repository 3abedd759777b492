/*
 * Runs a complete update of a blank simulated radio through the real windows and then checks what
 * reached its flash. The test dumps the firmware it carries into one folder, and the radio dumps
 * its flash into another. After Yes, a 1 ms timer hands each poll to WritingWatch.look, which
 * records the screens in order. On each writing screen it tries to close both windows and presses
 * Escape, and it checks the caption, the start button, the focus and the progress bar's spoken
 * name. Once Completed is reached, expectFlashHoldsFirmware compares every processor's written
 * areas byte by byte with its firmware placed at its image addresses.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/WidgetNames.h"
#include "sequencer/SegmentTable.h"
#include "sequencer/TargetTable.h"
#include "ui/UpdateWindows.h"

namespace {

constexpr const char* kTitle = "ZR-5310 Firm Update (Release E5)";

// An unreadable file gives an empty array rather than an error, so the size checks below are what
// fail.
QByteArray readFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "<name> <first> <last> ..." lines: the first address of each name.
std::map<std::string, uint32_t> manifestStarts(const std::string& path) {
  // simplified() collapses runs of blanks, so split(' ') yields the fields. Lines with fewer than
  // three fields or a leading '#' are skipped. The second field is read as hex, so "main 1000
  // 1FFFF" gives starts["main"] = 0x1000. A line whose address does not parse is dropped, and a
  // repeated name keeps its last line's address.
  std::map<std::string, uint32_t> starts;
  for (const QByteArray& line : readFile(path).split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 3 || fields[0].startsWith('#')) continue;
    bool ok = false;
    const uint32_t first = fields[1].toUInt(&ok, 16);
    if (ok) starts[fields[0].toStdString()] = first;
  }
  return starts;
}

// The areas an update writes into one processor must hold the firmware
// that zr5310-fwdump wrote, placed at its image addresses.
void expectFlashHoldsFirmware(const TargetInfo& target, const std::string& simName,
                              const std::string& flashDir, const std::string& firmwareDir) {
  SCOPED_TRACE(target.name);
  const SegmentInfo& segment = kSegments[target.firmwareSegment];
  // at() throws when a manifest lacks the name, which the test reports as a failure.
  const uint32_t segmentStart = manifestStarts(firmwareDir + "/manifest.txt").at(segment.name);
  const QByteArray firmware = readFile(firmwareDir + "/" + segment.name + ".bin");
  const uint32_t windowFirst = manifestStarts(flashDir + "/manifest.txt").at(simName);
  const QByteArray flash = readFile(flashDir + "/" + simName + ".bin");

  // Every image byte that the firmware does not cover is expected to read 0xFF.
  std::vector<uint8_t> image(target.imageCapacity, 0xFF);
  // The segment's start is turned into an offset in the image, e.g. a segment at 0x10000 with an
  // address base of 0x8000 lands at offset 0x8000.
  const uint32_t imageStart = segmentStart - uint32_t(target.addressBase);
  // Stops the copy from running past the image's capacity.
  ASSERT_LE(imageStart + uint32_t(firmware.size()), image.size());
  std::copy(firmware.begin(), firmware.end(), image.begin() + imageStart);

  // The application area is always checked; the boot area only for a target that has one.
  std::vector<std::pair<int32_t, int32_t>> areas = {{target.appFirst, target.appLast}};
  if (target.hasBootArea()) areas.push_back({target.bootFirst, target.bootLast});
  for (const auto& [first, last] : areas) {
    // The area must begin inside the window the radio dumped, and its end offset must be within
    // the dump's size.
    ASSERT_GE(uint32_t(first), windowFirst);
    ASSERT_LE(uint32_t(last) - windowFirst, uint32_t(flash.size()));
    for (int32_t address = first; address <= last; ++address) {
      // A dump byte is found by subtracting the window's first address, e.g. a window from 0x4000
      // maps address 0x4010 to byte 0x10.
      const uint8_t written = uint8_t(flash[address - int32_t(windowFirst)]);
      // Only the first difference in an area is reported, so one bad area does not flood the
      // output.
      if (written != image[address]) {
        ADD_FAILURE() << "first difference at image address 0x" << std::hex << address;
        break;
      }
    }
  }
}

// What the test saw of the windows while the processors were written.
struct WritingWatch {
  std::vector<Screen> screens;
  std::set<Screen> percentShownOn;
  int closesAllowed = 0;
  int startEnabled = 0;
  int badCaptions = 0;
  // Counted once per writing screen, on entry.
  int messageFocused = 0;               // writing screens with the focus on the message
  std::set<std::string> spokenBar;      // the bar's names a screen reader hears

  // The entry checks run once per screen, when a poll first sees it; the caption and button checks
  // run on every poll of a writing screen.
  void look(UpdateWindows& w) {
    const Screen screen = w.form->currentScreen();
    if (screens.empty() || screens.back() != screen) {
      screens.push_back(screen);
      // Neither window may close while a processor is written, nor does
      // Escape answer anything there.
      if (isWritingScreen(screen)) {
        // close() returns true when the window accepted closing, so any accepted close raises the
        // count.
        closesAllowed += int(w.form->close()) + int(w.caution.close());
        // Falls back to the form itself when no widget has the focus.
        QTest::keyClick(w.form->focusWidget() ? w.form->focusWidget() : w.form.get(), Qt::Key_Escape);
        // Escape ending the program also counts as a close that was allowed.
        closesAllowed += int(w.Ended());
        if (w.form->focusWidget() == w.Message()) ++messageFocused;
        spokenBar.insert(w.form->findChild<QProgressBar*>(widget_names::kProgressBar)->accessibleName().toStdString());
      }
    }
    if (!isWritingScreen(screen)) return;
    if (w.start()->isEnabled()) ++startEnabled;
    // A writing caption is either the plain title or a percent padded to three characters before
    // it, as in "  7% - ", " 42% - " or "100% - ".
    static const QRegularExpression percent(QStringLiteral("^( {2}\\d| \\d\\d|100)% - ") +
                                            QRegularExpression::escape(kTitle) + "$");
    const QString caption = w.form->windowTitle();
    if (percent.match(caption).hasMatch())
      percentShownOn.insert(screen);
    else if (caption != kTitle)
      ++badCaptions;
  }
};

TEST(UpdateEndToEnd, BlankRadioIsWrittenCompletelyThroughTheWindows) {
  const std::string base = ::testing::TempDir() + "ui-update";
  const std::string firmwareDir = DumpFirmware(base + "-firmware");
  ASSERT_FALSE(firmwareDir.empty());
  const std::string flashDir = base + "-flash";
  std::filesystem::create_directories(flashDir);
  SimulatedRadio radio({"--restart-ms", "300", "--dump", flashDir});
  ASSERT_TRUE(radio.started);

  UpdateWindows w(DEVFINDER_LIBRARY);
  ASSERT_TRUE(w.ReachUpdateQuestion(20000));
  WritingWatch watch;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] { watch.look(w); });
  // A 1 ms poll lets even short screens be seen.
  poll.start(1);
  w.start()->click();  // Yes
  // Any screen ordered at or after Completed ends the wait; the bound is 180 s.
  ASSERT_TRUE(RunUntil([&] { return w.form->currentScreen() >= Screen::Completed; }, 180000));
  poll.stop();

  const std::set<Screen> writing = {Screen::WritingMainCpu, Screen::WritingControllerCpu,
                                    Screen::WritingSubCpu, Screen::WritingDvDsp, Screen::WritingIfDsp};
  // The first screen seen is the search that follows Yes, because polling starts only just before
  // the click.
  EXPECT_EQ(watch.screens,
            (std::vector<Screen>{Screen::SearchingBeforeWriting, Screen::WritingMainCpu,
                                 Screen::WritingControllerCpu, Screen::WritingSubCpu, Screen::WritingDvDsp,
                                 Screen::WritingIfDsp, Screen::Completed}));
  EXPECT_EQ(watch.percentShownOn, writing);
  EXPECT_EQ(watch.closesAllowed, 0);
  EXPECT_EQ(watch.startEnabled, 0);
  EXPECT_EQ(watch.badCaptions, 0);
  // One focused message per writing screen, five in all.
  EXPECT_EQ(watch.messageFocused, 5);
  EXPECT_EQ(watch.spokenBar, (std::set<std::string>{"MAIN CPU", "CONTROLLER CPU", "SUB CPU", "DV DSP", "IF DSP"}));
  EXPECT_TRUE(w.form->isVisible());
  EXPECT_EQ(w.beeps, 0);
  // Two more ticks let the completed screen replace the percent caption and relabel the button.
  ASSERT_TRUE(w.RunTicks(2));
  EXPECT_EQ(w.form->windowTitle(), kTitle);
  EXPECT_EQ(w.start()->text(), "OK");
  QTest::keyClick(w.form->focusWidget(), Qt::Key_Escape);  // no negative answer here
  EXPECT_FALSE(w.Ended());

  w.start()->click();  // OK on "completed" ends the program
  EXPECT_TRUE(w.Ended());
  const QJsonObject summary = radio.stop();
  EXPECT_EQ(summary["vanishes"].toInt(), 2);  // MAIN CPU and DV DSP restart
  EXPECT_EQ(summary["returns"].toInt(), 2);
  EXPECT_EQ(summary["releases"].toInt(), 1);
  // Each processor is checked against the firmware segment of its own target.
  for (size_t i = 0; i < kProcessorCount; ++i)
    expectFlashHoldsFirmware(kTargets[i], kSimProcessors[i], flashDir, firmwareDir);
}

}  // namespace
