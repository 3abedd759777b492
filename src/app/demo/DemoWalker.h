#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QPushButton;
class QWidget;
class MainWindow;
class CautionWindow;

// Walks the update's affirmative path through the real windows, as a user
// who agrees, presses OK and answers Yes would: prints each screen's text and
// the writing progress, and saves a picture of every screen.
class DemoWalker : public QObject {
  Q_OBJECT
 public:
  // Lives as a child of the caution window, so it goes with the windows;
  // `lastScreen` outlives it and ends as the last screen on view (11 when
  // the update completed).
  DemoWalker(CautionWindow& caution, MainWindow& mainWindow, QString shotDir, int pauseMs, int& lastScreen);

 private:
  void poll();
  int screenOnView() const;
  QWidget* windowOnView() const;
  void arrive(int screen);
  void pressWhenDue();
  QPushButton* buttonFor(int screen) const;
  void reportProgress();
  void saveShot(const QString& name);
  void giveUp();

  CautionWindow& caution_;
  MainWindow& mainWindow_;
  QString shotDir_;
  int pauseMs_;
  QTimer pollTimer_;
  QElapsedTimer sinceChange_;
  int& lastScreen_;
  int shotCount_ = 0;
  bool pressed_ = false;
  int lastTenth_ = -1;
  bool halfwayShot_ = false;
};
