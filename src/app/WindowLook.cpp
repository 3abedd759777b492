#include "app/WindowLook.h"

#include <QPalette>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

QFont sansSerifFont(const QString& family) {
  QFont font;
  // Where the face itself is missing, a face of the same kind, never the
  // system's default face: under wine, for one, that is a serif.
  font.setFamilies({family, QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                    QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont windowFont() {
  QFont font = sansSerifFont(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  return font;
}

QFont buttonFont() {
  QFont font = sansSerifFont(QStringLiteral("Arial"));
  font.setPixelSize(12);
  return font;
}

void setBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

void styleMessageBox(QTextEdit* box, const QColor& background) {
  box->setFrameShape(QFrame::NoFrame);
  box->setReadOnly(true);
  box->setFocusPolicy(Qt::NoFocus);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette palette = box->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, background);
    palette.setColor(group, QPalette::Text, Qt::black);
  }
  box->setPalette(palette);
  box->setEnabled(false);
}

void letProgramFocus(QTextEdit* box) {
  box->setEnabled(true);
  box->setTextInteractionFlags(Qt::NoTextInteraction);
  box->setContextMenuPolicy(Qt::NoContextMenu);
  // A disabled scroll bar takes no turn of the wheel.
  box->verticalScrollBar()->setEnabled(false);
  box->horizontalScrollBar()->setEnabled(false);
}
