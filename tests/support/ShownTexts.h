#pragma once

#include <map>
#include <string>
#include <vector>

// The fixed texts the program shows, read from tests/data/shown-texts.txt:
// a list kept as data, apart from the code and from the tests that use it,
// so that a change renaming code cannot change a text the user sees and
// edit the expectation along with it.
struct ShownTexts {
  struct MessageLine {
    bool red = false;
    std::string text;
  };
  struct ScreenRow {
    int firstLine = 0;
    int lastLine = 0;
    std::string firstCaption;   // empty: the button is hidden
    std::string secondCaption;  // likewise
    bool barShown = false;
  };

  std::map<std::string, std::string> windowTexts;  // by name, e.g. "caution-title"
  std::vector<MessageLine> messageLines;           // by line number
  std::vector<ScreenRow> screens;                  // by screen number
  std::vector<std::string> catalogueLines;         // by line number
  std::string error;                               // empty when the list was read whole

  // Reads the list from the tests' data folder.
  static ShownTexts load();
};
