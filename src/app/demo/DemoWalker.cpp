/*
 * A 20 ms timer drives the windows without a user. It finds the screen on view and reports each
 * new screen with its text and a picture. Once the screen has stood for pauseMs, it presses that
 * screen's button. On writing screens it prints the caption at each new tenth of the bar and saves
 * one halfway picture. A new screen or a new tenth restarts the stall clock, and two minutes
 * without either ends the event loop with status 1. The last screen reached is left in the
 * caller's optional.
 */
#include "app/demo/DemoWalker.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <cstdio>

#include "app/MessageScreen.h"
#include "app/MainWindow.h"
#include "app/CautionWindow.h"
#include "app/WidgetNames.h"

namespace {

constexpr int kPollMs = 20;
// Longer than any quiet stretch of a healthy update (a restart, a search).
constexpr qint64 kStallMs = 120000;

void printText(const QTextEdit* box) {
  for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
    std::printf("  | %s\n", block.text().trimmed().toLatin1().constData());
}

}  // namespace

// As a child of the caution window, the walker is destroyed with it.
DemoWalker::DemoWalker(CautionWindow& caution, MainWindow& mainWindow, QString shotDir, int pauseMs,
                       std::optional<Screen>& lastScreen)
    : QObject(&caution),
      caution_(caution),
      mainWindow_(mainWindow),
      shotDir_(std::move(shotDir)),
      pauseMs_(pauseMs),
      lastScreen_(lastScreen) {
  // The caller's optional is cleared, so it names only screens this walk reached.
  lastScreen_.reset();
  if (!shotDir_.isEmpty()) QDir().mkpath(shotDir_);
  connect(&pollTimer_, &QTimer::timeout, this, &DemoWalker::poll);
  pollTimer_.start(kPollMs);
  sinceChange_.start();
}

std::optional<Screen> DemoWalker::screenOnView() const {
  if (caution_.isVisible()) return Screen::Caution;
  if (mainWindow_.isVisible()) return mainWindow_.currentScreen();
  return std::nullopt;
}

QWidget* DemoWalker::windowOnView() const {
  if (caution_.isVisible()) return &caution_;
  return &mainWindow_;
}

void DemoWalker::poll() {
  const std::optional<Screen> screen = screenOnView();
  if (!screen) return;
  // Comparing with the optional also counts the very first screen as an arrival.
  if (screen != lastScreen_) arrive(*screen);
  reportProgress();
  pressWhenDue();
  if (sinceChange_.elapsed() > kStallMs) giveUp();
}

void DemoWalker::arrive(Screen screen) {
  lastScreen_ = screen;
  pressed_ = false;
  // Setting -1 makes the first tenth on a writing screen always get printed.
  lastTenth_ = -1;
  sinceChange_.restart();
  std::printf("\nScreen %d (%s)\n", static_cast<int>(screen), screenName(screen));
  const char* boxName = screen == Screen::Caution ? widget_names::kCautionText : widget_names::kMessageText;
  printText(windowOnView()->findChild<QTextEdit*>(QString::fromLatin1(boxName)));
  std::fflush(stdout);
  saveShot(QStringLiteral("%1-screen-%2").arg(++shotCount_, 2, 10, QChar('0')).arg(static_cast<int>(screen)));
}

// The affirmative answer on each screen that asks one; failures and final
// screens are acknowledged too, so that the demo always ends.
QPushButton* DemoWalker::buttonFor(Screen screen) const {
  if (screen == Screen::Caution)
    return caution_.findChild<QPushButton*>(QString::fromLatin1(widget_names::kAgreeButton));
  // On search and writing screens no button is pressed; the walker waits for the next screen.
  if (screen == Screen::Searching || screen == Screen::SearchingBeforeWriting || isWritingScreen(screen))
    return nullptr;
  // Screens that offer a retry are answered with the reject button, so the walk ends instead of
  // looping.
  const char* name = offersRetry(screen) ? widget_names::kRejectButton : widget_names::kAcceptButton;
  return mainWindow_.findChild<QPushButton*>(QString::fromLatin1(name));
}

void DemoWalker::pressWhenDue() {
  if (pressed_ || sinceChange_.elapsed() < pauseMs_) return;
  QPushButton* button = buttonFor(*lastScreen_);
  // A hidden or disabled button leaves pressed_ false, so it is tried again at the next poll.
  if (button == nullptr || !button->isVisible() || !button->isEnabled()) return;
  pressed_ = true;
  std::printf("  -> %s\n", button->text().toLatin1().constData());
  std::fflush(stdout);
  button->click();
}

void DemoWalker::reportProgress() {
  if (!lastScreen_ || !isWritingScreen(*lastScreen_)) return;
  const auto* bar = mainWindow_.findChild<QProgressBar*>(QString::fromLatin1(widget_names::kProgressBar));
  // A bar value of 128 gives 1280 / 255 = 5, the halfway tenth.
  const int tenth = bar->value() * 10 / 255;
  if (tenth == lastTenth_) return;
  lastTenth_ = tenth;
  sinceChange_.restart();
  std::printf("  %-15s %s\n", writtenProcessorName(*lastScreen_),
              mainWindow_.windowTitle().toLatin1().constData());
  std::fflush(stdout);
  // Only one halfway picture is taken in the whole walk, not one per writing screen.
  if (!halfwayShot_ && tenth >= 5) {
    halfwayShot_ = true;
    saveShot(QStringLiteral("%1-screen-%2-halfway")
                 .arg(++shotCount_, 2, 10, QChar('0'))
                 .arg(static_cast<int>(*lastScreen_)));
  }
}

void DemoWalker::saveShot(const QString& name) {
  if (shotDir_.isEmpty()) return;
  const QString path = QDir(shotDir_).filePath(name + QStringLiteral(".png"));
  // The picture is of whichever window is on view, which is the main window once the caution
  // window is hidden.
  if (!windowOnView()->grab().save(path)) std::printf("  (could not save %s)\n", path.toLatin1().constData());
}

void DemoWalker::giveUp() {
  std::printf("\nNothing changed for %lld s; the demo stops here.\n", kStallMs / 1000);
  std::fflush(stdout);
  // Stopping the timer keeps any further poll from printing or pressing after the exit request.
  pollTimer_.stop();
  QCoreApplication::exit(1);
}
