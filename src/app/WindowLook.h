#pragma once

#include <QColor>
#include <QFont>

class QTextEdit;
class QWidget;

// The look both windows share.

// A sans-serif face: the family named, or the first of the common ones this
// system has.
QFont sansSerifFont(const QString& family);

// The windows' own text: a plain sans-serif face at 8 points.
QFont windowFont();

// The main window's buttons: Arial, 12 pixels high.
QFont buttonFont();

// Fills the widget's background with `colour`.
void setBackground(QWidget* widget, const QColor& colour);

// A message box the user only reads: no border, no scroll bars, no focus,
// read-only and disabled, on the given background. Its lines keep their own
// colours (a disabled box would otherwise grey them).
void styleMessageBox(QTextEdit* box, const QColor& background);

// Lets the program give a message box the focus, so that a screen reader
// follows it to a screen without buttons; the user still cannot focus it,
// select in it, turn it with the wheel or open a menu in it.
void letProgramFocus(QTextEdit* box);
