#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QPushButton;
class QWidget;
class TForm1;
class TFormOpening;

// Walks the update's affirmative path through the real windows, as a user
// who agrees, presses OK and answers Yes would: prints each screen's text and
// the writing progress, and saves a picture of every screen.
class DemoWalker : public QObject {
  Q_OBJECT
 public:
  // Lives as a child of the caution window, so it goes with the windows;
  // `lastScreen` outlives it and ends as the last screen on view (11 when
  // the update completed).
  DemoWalker(TFormOpening& caution, TForm1& mainForm, QString shotDir, int pauseMs, int& lastScreen);

 private:
  void Poll();
  int ScreenOnView() const;
  QWidget* WindowOnView() const;
  void Arrive(int screen);
  void PressWhenDue();
  QPushButton* ButtonFor(int screen) const;
  void ReportProgress();
  void SaveShot(const QString& name);
  void GiveUp();

  TFormOpening& caution;
  TForm1& mainForm;
  QString shotDir;
  int pauseMs;
  QTimer poll;
  QElapsedTimer sinceChange;
  int& lastScreen;
  int shotCount = 0;
  bool pressed = false;
  int lastTenth = -1;
  bool halfwayShot = false;
};
