#include "app/demo/DemoWalker.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <cstdio>

#include "app/MessageScreen.h"
#include "app/TForm1.h"
#include "app/TFormOpening.h"

namespace {

constexpr int kPollMs = 20;
// Longer than any quiet stretch of a healthy update (a restart, a search).
constexpr qint64 kStallMs = 120000;

const char* const kProcessors[] = {"MAIN CPU", "CONTROLLER CPU", "SUB CPU", "DV DSP", "IF DSP"};

void printText(const QTextEdit* box) {
  for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
    std::printf("  | %s\n", block.text().trimmed().toLatin1().constData());
}

}  // namespace

DemoWalker::DemoWalker(TFormOpening& caution, TForm1& mainForm, QString shotDir, int pauseMs,
                       int& lastScreen)
    : QObject(&caution),
      caution(caution),
      mainForm(mainForm),
      shotDir(std::move(shotDir)),
      pauseMs(pauseMs),
      lastScreen(lastScreen) {
  lastScreen = -1;
  if (!this->shotDir.isEmpty()) QDir().mkpath(this->shotDir);
  connect(&poll, &QTimer::timeout, this, &DemoWalker::Poll);
  poll.start(kPollMs);
  sinceChange.start();
}

int DemoWalker::ScreenOnView() const {
  if (caution.isVisible()) return 0;
  if (mainForm.isVisible()) return mainForm.CurScreen();
  return -1;
}

QWidget* DemoWalker::WindowOnView() const {
  if (caution.isVisible()) return &caution;
  return &mainForm;
}

void DemoWalker::Poll() {
  const int screen = ScreenOnView();
  if (screen < 0) return;
  if (screen != lastScreen) Arrive(screen);
  ReportProgress();
  PressWhenDue();
  if (sinceChange.elapsed() > kStallMs) GiveUp();
}

void DemoWalker::Arrive(int screen) {
  lastScreen = screen;
  pressed = false;
  lastTenth = -1;
  sinceChange.restart();
  std::printf("\nScreen %d\n", screen);
  const char* boxName = screen == 0 ? "reCaution" : "reMessage";
  printText(WindowOnView()->findChild<QTextEdit*>(QString::fromLatin1(boxName)));
  std::fflush(stdout);
  SaveShot(QStringLiteral("%1-screen-%2").arg(++shotCount, 2, 10, QChar('0')).arg(screen));
}

// The affirmative answer on each screen that asks one; failures and final
// screens are acknowledged too, so that the demo always ends.
QPushButton* DemoWalker::ButtonFor(int screen) const {
  if (screen == 0) return caution.findChild<QPushButton*>(QStringLiteral("btOK"));
  if (screen == 2 || screen == 5 || IsWritingScreen(screen)) return nullptr;
  const bool failureWithRetry = screen >= 13 && screen != 17 && screen <= 22;
  const char* name = failureWithRetry ? "Button_Exit" : "Button_Start";
  return mainForm.findChild<QPushButton*>(QString::fromLatin1(name));
}

void DemoWalker::PressWhenDue() {
  if (pressed || sinceChange.elapsed() < pauseMs) return;
  QPushButton* button = ButtonFor(lastScreen);
  if (button == nullptr || !button->isVisible() || !button->isEnabled()) return;
  pressed = true;
  std::printf("  -> %s\n", button->text().toLatin1().constData());
  std::fflush(stdout);
  button->click();
}

void DemoWalker::ReportProgress() {
  if (!IsWritingScreen(lastScreen)) return;
  const auto* bar = mainForm.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
  const int tenth = bar->value() * 10 / 255;
  if (tenth == lastTenth) return;
  lastTenth = tenth;
  sinceChange.restart();
  std::printf("  %-15s %s\n", kProcessors[lastScreen - 6],
              mainForm.windowTitle().toLatin1().constData());
  std::fflush(stdout);
  if (!halfwayShot && tenth >= 5) {
    halfwayShot = true;
    SaveShot(QStringLiteral("%1-screen-%2-halfway").arg(++shotCount, 2, 10, QChar('0')).arg(lastScreen));
  }
}

void DemoWalker::SaveShot(const QString& name) {
  if (shotDir.isEmpty()) return;
  const QString path = QDir(shotDir).filePath(name + QStringLiteral(".png"));
  if (!WindowOnView()->grab().save(path)) std::printf("  (could not save %s)\n", path.toLatin1().constData());
}

void DemoWalker::GiveUp() {
  std::printf("\nNothing changed for %lld s; the demo stops here.\n", kStallMs / 1000);
  std::fflush(stdout);
  poll.stop();
  QCoreApplication::exit(1);
}
