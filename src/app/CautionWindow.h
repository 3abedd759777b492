#pragma once

#include <QWidget>

#include "app/MessageScreen.h"

class QLabel;
class QPushButton;
class QTextEdit;
class MainWindow;

// The caution window: the first window the user sees and the one the program
// lives for. "Yes" hands over to the main window and hides this one; "No" or
// Escape closes it, and closing it ends the program.
class CautionWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 412;
  static constexpr int kHeight = 442;

  CautionWindow();

  // The main window that "Yes" shows and whose screen decides whether this
  // window may close. Set by the main window for as long as it exists.
  void setMainForm(MainWindow* form) { mainWindow_ = form; }

  // Puts the window where it belongs on a screen of the given size.
  void placeOnScreen(const QSize& screen);

 signals:
  // The close request was allowed: the program ends.
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void onAgreeClicked();
  void onDeclineClicked();
  ButtonRects buttonRects() const;

  MainWindow* mainWindow_ = nullptr;
  QLabel* backgroundImage_;
  QLabel* titleImage_;
  QLabel* releaseLabel_;
  QTextEdit* cautionText_;
  QPushButton* agreeButton_;
  QPushButton* declineButton_;
};
