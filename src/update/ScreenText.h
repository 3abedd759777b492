#pragma once

#include <string>
#include <vector>

#include "update/Screen.h"

// The words of the message screens without the window: what the command
// line prints, and what the window puts into its message box.

// Message line `index` (0..75) with the writing time filled in when a
// minutes text is given ("minutes" becomes "minute" for 1); empty outside
// the table.
std::string messageLineText(int index, const std::string* minutesText);

// The lines of a screen, in order; none for a value outside the table.
std::vector<std::string> screenLines(Screen screen, const std::string* minutesText = nullptr);

// Replaces the first occurrence of `pattern` in `text`; false when there is none.
bool replaceFirst(std::string& text, const std::string& pattern, const std::string& replacement);
