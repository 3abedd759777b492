#pragma once

#include <QWidget>
#include <functional>

#include "app/MessageScreen.h"

class QLabel;
class QPushButton;
class QTextEdit;

// The caution window: the first window the user sees and the one the program
// lives for. "Yes" announces agreement and hides this one; "No" or Escape
// closes it, and closing it ends the program. It knows no other window: the
// entry routine wires agreement and the close guard.
class CautionWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 412;
  static constexpr int kHeight = 442;

  CautionWindow();

  // Asked before this window closes; a close it refuses is ignored. Without
  // a guard the window always closes.
  void setCloseGuard(std::function<bool()> mayClose) { mayClose_ = std::move(mayClose); }

  // Puts the window where it belongs on a screen of the given size.
  void placeOnScreen(const QSize& screen);

 signals:
  // "Yes": the user agreed to the caution.
  void agreed();
  // The close request was allowed: the program ends.
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void onAgreeClicked();
  void onDeclineClicked();
  ButtonRects buttonRects() const;

  std::function<bool()> mayClose_;
  QLabel* titleImage_;
  QLabel* releaseLabel_;
  QTextEdit* cautionText_;
  QPushButton* agreeButton_;
  QPushButton* declineButton_;
};
