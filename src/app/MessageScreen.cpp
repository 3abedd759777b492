#include "app/MessageScreen.h"

#include <QColor>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "sequencer/TargetTable.h"
#include "update/MessageTable.h"

namespace {

QColor lineColour(std::uint32_t value) {
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The texts hold Windows line ends; one "\r\n" is one line break on screen,
// where a lone '\r' or '\n' would each start a paragraph of their own.
QString displayText(const std::string& text) {
  QString shown = QString::fromLatin1(text.data(), qsizetype(text.size()));
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return shown;
}

void placeButton(QPushButton* button, int left, int height, int top, int width) {
  button->setGeometry(left, top, width, height);
}

// Alt and the caption's first letter press the button, as an underlined
// letter would, without marking the caption. The key follows the caption
// from screen to screen; a hidden or disabled button takes no key.
void keepMnemonic(QPushButton* button) {
  auto* shortcut = button->findChild<QShortcut*>();
  if (shortcut == nullptr) {
    shortcut = new QShortcut(button);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
  }
  const QString caption = button->text();
  shortcut->setKey(caption.isEmpty() ? QKeySequence() : QKeySequence(QStringLiteral("Alt+") + caption.front()));
}

void setUpButton(QPushButton* button, const char* caption, bool visible) {
  button->setText(QString::fromLatin1(caption));
  button->setVisible(visible);
  keepMnemonic(button);
}

// The button a screen focuses: the second when shown, else the first when
// shown, else none.
QPushButton* focusedButton(const ScreenRow& row, QPushButton* first, QPushButton* second) {
  if (row.secondVisible != 0) return second;
  if (row.firstVisible != 0) return first;
  return nullptr;
}

void focusButton(QPushButton* button) {
  button->setEnabled(true);
  button->setFocus(Qt::OtherFocusReason);
}

}  // namespace

void addMessageLine(QTextEdit* box, int index, const std::string* minutesText) {
  if (index < 0 || index >= kMessageLineCount) return;
  const MessageLine& line = kMessageLines[index];

  QTextCursor cursor(box->document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(lineColour(line.colour));
  format.setFontPointSize(8);

  const std::string text = messageLineText(index, minutesText);

  // Each line is its own paragraph; the first one reuses the empty block a
  // cleared document starts with, and takes the line's format as well.
  if (!box->document()->isEmpty()) cursor.insertBlock();
  cursor.setBlockCharFormat(format);
  cursor.insertText(displayText(text), format);
}

void showScreen(QTextEdit* box, QPushButton* first, QPushButton* second, QProgressBar* bar,
                const std::string* minutesText, const ButtonRects& layout, Screen screen) {
  if (!isScreen(screen)) return;
  const ScreenRow& row = screenRow(screen);

  box->clear();
  for (int index = row.firstLine; index <= row.lastLine; ++index)
    addMessageLine(box, index, minutesText);

  setUpButton(first, row.firstCaption, row.firstVisible != 0);
  setUpButton(second, row.secondCaption, row.secondVisible != 0);
  if (bar != nullptr) bar->setVisible(row.barVisible != 0);

  placeButton(first, layout.firstLeft, layout.firstHeight, layout.firstTop, layout.firstWidth);
  placeButton(second, layout.secondLeft, layout.secondHeight, layout.secondTop, layout.secondWidth);
  // A lone button stands where the second one would.
  if (row.secondVisible == 0)
    placeButton(first, layout.secondLeft, layout.secondHeight, layout.secondTop,
                layout.secondWidth);

  if (QPushButton* focused = focusedButton(row, first, second)) focusButton(focused);
}

QString spokenScreenText(Screen screen, const std::string* minutesText) {
  QStringList lines;
  for (const std::string& line : screenLines(screen, minutesText)) lines.append(displayText(line));
  return lines.join(QLatin1Char('\n'));
}

void showAnnouncedScreen(QTextEdit* box, QPushButton* first, QPushButton* second, QProgressBar* bar,
                         const std::string* minutesText, const ButtonRects& layout, Screen screen) {
  if (!isScreen(screen)) return;
  QWidget* speaker = focusedButton(screenRow(screen), first, second);
  if (speaker == nullptr) speaker = box;
  for (QWidget* widget : std::initializer_list<QWidget*>{box, first, second})
    if (widget != speaker) widget->setAccessibleDescription(QString());
  speaker->setAccessibleDescription(spokenScreenText(screen, minutesText));
  showScreen(box, first, second, bar, minutesText, layout, screen);
  if (speaker == box && box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
}

const char* writtenProcessorName(Screen screen) {
  if (!isWritingScreen(screen)) return nullptr;
  // The writing screens follow the processors in update order.
  return kTargets[size_t(int(screen) - int(Screen::WritingMainCpu))].name;
}
