/*
 * Builds the text lines of a screen from the message table, filling in the writing time when a
 * minutes text is given.
 */
#include "update/ScreenText.h"

#include "update/MessageTable.h"

bool replaceFirst(std::string& text, const std::string& pattern, const std::string& replacement) {
  const std::string::size_type at = text.find(pattern);
  // An empty pattern is refused, although find would match it at position 0.
  if (pattern.empty() || at == std::string::npos) return false;
  text.replace(at, pattern.size(), replacement);
  return true;
}

std::string messageLineText(int index, const std::string* minutesText) {
  if (index < 0 || index >= kMessageLineCount) return {};
  std::string text = kMessageLines[index].text;
  if (minutesText != nullptr) {
    replaceFirst(text, "[%WRTIME%]", *minutesText);
    // For the text "1", "[%WRTIME%] minutes" becomes "1 minute"; only the first "minutes" of the
    // line changes, whether or not the line held the placeholder.
    if (*minutesText == "1") replaceFirst(text, "minutes", "minute");
  }
  return text;
}

std::vector<std::string> screenLines(Screen screen, const std::string* minutesText) {
  std::vector<std::string> lines;
  if (!isScreen(screen)) return lines;
  const ScreenRow& row = screenRow(screen);
  // lastLine is inclusive, so a row with firstLine 3 and lastLine 5 gives three lines.
  for (int index = row.firstLine; index <= row.lastLine; ++index)
    lines.push_back(messageLineText(index, minutesText));
  return lines;
}
