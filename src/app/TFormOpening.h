#pragma once

#include <QWidget>

#include "app/MessageScreen.h"

class QLabel;
class QPushButton;
class QTextEdit;
class TForm1;

// The caution window: the first window the user sees and the one the program
// lives for. "Yes" hands over to the main window and hides this one; "No" or
// Escape closes it, and closing it ends the program.
class TFormOpening : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 412;
  static constexpr int kHeight = 442;

  TFormOpening();

  // The main window that "Yes" shows and whose screen decides whether this
  // window may close. Set by the main window for as long as it exists.
  void SetMainForm(TForm1* form) { mainForm = form; }

  // Puts the window where it belongs on a screen of the given size.
  void PlaceOnScreen(const QSize& screen);

 signals:
  // The close request was allowed: the program ends.
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void btOKClick();
  void btCancelClick();
  BtnLayout ButtonRects() const;

  TForm1* mainForm = nullptr;
  QLabel* imgBack;
  QLabel* ImgTitle;
  QLabel* Label1;
  QTextEdit* reCaution;
  QPushButton* btOK;
  QPushButton* btCancel;
};
