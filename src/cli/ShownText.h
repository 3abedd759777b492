#pragma once

#include <string>
#include <string_view>

// Text from outside the program (a USB device's name, an argument, a path,
// a version read from the radio) made safe to show: nothing in it can move
// the cursor, ring, or send the terminal a command, and JSON stays JSON.
// Valid UTF-8 letters are kept as they are in both forms.
class ShownText {
 public:
  // For a terminal or a plain line: control characters (C0, DEL) and bytes
  // that are not UTF-8 as \xNN, C1 controls as \u00NN.
  static std::string plain(std::string_view text);
  // A JSON string, quotes included, always valid UTF-8: quotes, backslashes
  // and control characters (C0, DEL, C1) escaped, bytes that are not UTF-8
  // replaced by U+FFFD.
  static std::string json(std::string_view text);

 private:
  // One character of UTF-8 at the start of `text`: its code point and its
  // length in bytes, or a length of 0 when the first byte begins none.
  struct Character {
    char32_t codePoint;
    size_t length;
  };
  static Character next(std::string_view text);
  static bool isControl(char32_t codePoint);
  static std::string escaped(const char* format, unsigned value);
};
