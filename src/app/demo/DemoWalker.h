#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "update/Screen.h"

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
  // `lastScreen` outlives it and ends as the last screen on view
  // (Screen::Completed when the update completed).
  DemoWalker(CautionWindow& caution, MainWindow& mainWindow, QString shotDir, int pauseMs,
             std::optional<Screen>& lastScreen);

 private:
  void poll();
  std::optional<Screen> screenOnView() const;
  QWidget* windowOnView() const;
  void arrive(Screen screen);
  void pressWhenDue();
  QPushButton* buttonFor(Screen screen) const;
  void reportProgress();
  void saveShot(const QString& name);
  void giveUp();

  CautionWindow& caution_;
  MainWindow& mainWindow_;
  QString shotDir_;
  int pauseMs_;
  QTimer pollTimer_;
  QElapsedTimer sinceChange_;
  std::optional<Screen>& lastScreen_;
  int shotCount_ = 0;
  bool pressed_ = false;
  int lastTenth_ = -1;
  bool halfwayShot_ = false;
};
