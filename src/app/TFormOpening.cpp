/*
 * The frameless caution window is built from a framed white background, the title picture, a
 * release label, read-only caution text and two buttons. Its text and button captions come from
 * ShowScreen with screen 0 when the program shows it. OK shows the main window registered through
 * SetMainForm and hides this one; Cancel or Escape asks for a close. An allowed close emits
 * Closed, and a close is refused while the registered main window is on a writing screen.
 */
#include "app/TFormOpening.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include "app/TForm1.h"
#include "app/TitlePicture.h"
#include "app/WindowLook.h"

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// White, with a one-pixel black frame along the window's edge.
QPixmap backPicture(int width, int height) {
  QPixmap picture(width, height);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setPen(QPen(Qt::black, 1));
  // The fifth point returns to the origin to close the frame, and the far edges sit at width - 1
  // and height - 1 so the frame stays inside the picture.
  const QPoint corners[] = {{0, 0}, {0, height - 1}, {width - 1, height - 1}, {width - 1, 0}, {0, 0}};
  painter.drawPolyline(corners, 5);
  return picture;
}

}  // namespace

TFormOpening::TFormOpening() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("FormOpening"));
  setFont(WindowFont());
  setFixedSize(kWidth, kHeight);
  SetBackground(this, Qt::white);

  imgBack = new QLabel(this);
  imgBack->setGeometry(0, 0, kWidth, kHeight);
  imgBack->setPixmap(backPicture(kWidth, kHeight));

  ImgTitle = new QLabel(this);
  // Placing the title at (1, 1) keeps the one-pixel frame visible around it.
  ImgTitle->setGeometry(1, 1, 410, 140);
  ImgTitle->setPixmap(TitlePicture());

  Label1 = new QLabel(QStringLiteral("Release E5"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(333, 138);
  Label1->adjustSize();

  reCaution = new QTextEdit(this);
  reCaution->setObjectName(QStringLiteral("reCaution"));
  reCaution->setGeometry(10, 176, 392, 260);
  StyleMessageBox(reCaution, Qt::white);

  btOK = new QPushButton(this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btCancel = new QPushButton(this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  for (QPushButton* button : {btOK, btCancel}) {
    button->resize(kButtonWidth, kButtonHeight);
    button->setAutoDefault(true);  // Enter presses the focused button
  }
  // The buttons are centred as a pair with a 10-pixel gap: in the 412-pixel window, OK starts at
  // 126 and Cancel at 211.
  btOK->move(kWidth / 2 - kButtonWidth - 5, kHeight - 40);
  btCancel->move(kWidth / 2 + 5, kHeight - 40);
  connect(btOK, &QPushButton::clicked, this, &TFormOpening::btOKClick);
  connect(btCancel, &QPushButton::clicked, this, &TFormOpening::btCancelClick);

  setWindowTitle(QStringLiteral("ZR-5310 Firm Update (Release E5)"));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) PlaceOnScreen(screen->size());
}

void TFormOpening::PlaceOnScreen(const QSize& screen) {
  // The window is centred across, and placed 30% of the spare height down: a 442-pixel window on a
  // 1080-pixel screen sits at 638 * 0.3 = 191.
  move((screen.width() - width()) / 2, int((screen.height() - height()) * 0.3));
}

BtnLayout TFormOpening::ButtonRects() const {
  // ShowScreen gets the buttons' real geometry, in BtnLayout's order of left, height, top, width.
  const QRect first = btOK->geometry();
  const QRect second = btCancel->geometry();
  return {first.left(),  first.height(),  first.top(),  first.width(),
          second.left(), second.height(), second.top(), second.width()};
}

void TFormOpening::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // the system showing it again, not the program
  ShowScreen(reCaution, btOK, btCancel, nullptr, nullptr, ButtonRects(), 0);
}

void TFormOpening::closeEvent(QCloseEvent* event) {
  // With no main window registered, a close is always allowed.
  if (mainForm != nullptr && IsWritingScreen(mainForm->CurScreen())) {
    event->ignore();
    return;
  }
  event->accept();
  emit Closed();
}

void TFormOpening::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape takes the same path as a click on Cancel.
    btCancel->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFormOpening::btOKClick() {
  if (mainForm != nullptr) mainForm->show();
  // Hiding rather than closing emits no Closed, so the program goes on with the main window.
  hide();
}

void TFormOpening::btCancelClick() { close(); }
