/*
 * Builds the frameless, fixed-size caution window: a title picture, a release label, a caution
 * text box and two buttons, framed by a one-pixel line painted on its white ground. When the
 * program shows it, the window takes activation and showAnnouncedScreen fills the box and buttons
 * for the Caution screen, using the buttons' current geometry. "Yes" emits agreed and hides the
 * window. "No" or Escape goes through close, where closeEvent consults the optional guard and
 * emits closed only for an accepted close.
 */
#include "app/CautionWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include "app/TitlePicture.h"
#include "app/WidgetNames.h"
#include "app/WindowLook.h"

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// A one-pixel black frame along the window's edge.
void drawFrame(QPainter& painter, int width, int height) {
  painter.setPen(QPen(Qt::black, 1));
  // The far corners sit at width-1 and height-1 so the line stays inside the widget, for example
  // (411, 441) at 412 by 442. The fifth point closes the outline at the origin.
  const QPoint corners[] = {{0, 0}, {0, height - 1}, {width - 1, height - 1}, {width - 1, 0}, {0, 0}};
  painter.drawPolyline(corners, 5);
}

}  // namespace

CautionWindow::CautionWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QString::fromLatin1(widget_names::kCautionWindow));
  setFont(windowFont());
  setFixedSize(kWidth, kHeight);
  setBackground(this, Qt::white);

  titleImage_ = new QLabel(this);
  titleImage_->setGeometry(1, 1, 410, 140);
  titleImage_->setPixmap(titlePicture());
  // What the picture says, for a screen reader.
  titleImage_->setAccessibleName(QStringLiteral("ZR-5310 firmware update"));

  releaseLabel_ = new QLabel(QStringLiteral("Release E5"), this);
  releaseLabel_->setObjectName(QString::fromLatin1(widget_names::kReleaseLabel));
  releaseLabel_->move(333, 138);
  releaseLabel_->adjustSize();

  cautionText_ = new QTextEdit(this);
  cautionText_->setObjectName(QString::fromLatin1(widget_names::kCautionText));
  cautionText_->setGeometry(10, 176, 392, 260);
  styleMessageBox(cautionText_, Qt::white);
  cautionText_->setAccessibleName(QStringLiteral("Caution"));

  agreeButton_ = new QPushButton(this);
  agreeButton_->setObjectName(QString::fromLatin1(widget_names::kAgreeButton));
  declineButton_ = new QPushButton(this);
  declineButton_->setObjectName(QString::fromLatin1(widget_names::kDeclineButton));
  for (QPushButton* button : {agreeButton_, declineButton_}) {
    button->resize(kButtonWidth, kButtonHeight);
    button->setAutoDefault(true);  // Enter presses the focused button
  }
  // Centres the pair with a 10-pixel gap: "Yes" starts at 206-75-5 = 126 and "No" at 211, and both
  // tops are at 442-40 = 402.
  agreeButton_->move(kWidth / 2 - kButtonWidth - 5, kHeight - 40);
  declineButton_->move(kWidth / 2 + 5, kHeight - 40);
  connect(agreeButton_, &QPushButton::clicked, this, &CautionWindow::onAgreeClicked);
  connect(declineButton_, &QPushButton::clicked, this, &CautionWindow::onDeclineClicked);

  setWindowTitle(QStringLiteral("ZR-5310 Firm Update (Release E5)"));
  // With no primary screen the window keeps its default position.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) placeOnScreen(screen->size());
}

void CautionWindow::placeOnScreen(const QSize& screen) {
  // Centred across, with 30% of the spare height above it. On a 1920 by 1080 screen that gives x =
  // 754 and y = int(638 * 0.3) = 191.
  move((screen.width() - width()) / 2, int((screen.height() - height()) * 0.3));
}

ButtonRects CautionWindow::buttonRects() const {
  const QRect first = agreeButton_->geometry();
  const QRect second = declineButton_->geometry();
  // The order must follow ButtonRects' fields: left, height, top, then width.
  return {first.left(),  first.height(),  first.top(),  first.width(),
          second.left(), second.height(), second.top(), second.width()};
}

void CautionWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // the system showing it again, not the program
  // The window that appears takes the keyboard: keys and a screen reader
  // follow it there.
  activateWindow();
  // The caution screen passes no progress bar and no minutes text.
  showAnnouncedScreen(cautionText_, agreeButton_, declineButton_, nullptr, nullptr, buttonRects(), Screen::Caution);
}

// The frame is painted on the white ground, not shown as a picture of its
// own: a screen reader then meets no nameless image.
void CautionWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(painter, width(), height());
}

void CautionWindow::closeEvent(QCloseEvent* event) {
  // An empty guard lets the close through. A refused close keeps the window open and emits
  // nothing.
  if (mayClose_ && !mayClose_()) {
    event->ignore();
    return;
  }
  event->accept();
  emit closed();
}

void CautionWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Clicking goes through onDeclineClicked, so Escape also meets the close guard.
    declineButton_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CautionWindow::onAgreeClicked() {
  // hide, unlike close, triggers no closeEvent, so closed is not emitted and the program goes on.
  emit agreed();
  hide();
}

void CautionWindow::onDeclineClicked() { close(); }
