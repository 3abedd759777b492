#pragma once

#include <QString>
#include <string>

#include "update/Screen.h"
#include "update/ScreenText.h"

class QProgressBar;
class QPushButton;
class QTextEdit;

// Puts one of the fixed message screens (MessageTable.h) into a window's
// rich-text box, two buttons and, where the window has one, a progress bar.

// The two button rectangles, in the order first left, height, top, width,
// then the same for the second button.
struct ButtonRects {
  int firstLeft = 0;
  int firstHeight = 0;
  int firstTop = 0;
  int firstWidth = 0;
  int secondLeft = 0;
  int secondHeight = 0;
  int secondTop = 0;
  int secondWidth = 0;
};

// Fills the box with the screen's lines and sets captions, visibility,
// positions and focus. `bar` and `minutesText` may be null. A value outside
// the screen table changes nothing.
void showScreen(QTextEdit* box, QPushButton* first, QPushButton* second, QProgressBar* bar,
                const std::string* minutesText, const ButtonRects& layout, Screen screen);

// Appends message line `index` as a new line in its colour at 8 points. With
// a minutes text the writing-time placeholder is filled in, and "minutes"
// becomes "minute" when the number is 1.
void addMessageLine(QTextEdit* box, int index, const std::string* minutesText);

// Shows the screen as showScreen does, so that a screen reader hears it: the
// object that will hold the focus (the focused button, or the box where the
// screen has no button) carries the screen's text as its description, set
// before the focus moves, so that a reader speaks it with the focus, or at
// once when the focus is already there. The other two lose theirs. A box
// that is disabled is never focused.
void showAnnouncedScreen(QTextEdit* box, QPushButton* first, QPushButton* second, QProgressBar* bar,
                         const std::string* minutesText, const ButtonRects& layout, Screen screen);

// The screen's lines as a screen reader hears them, one line each.
QString spokenScreenText(Screen screen, const std::string* minutesText);

// The name of the processor a writing screen shows ("MAIN CPU"); null for
// any other screen.
const char* writtenProcessorName(Screen screen);
