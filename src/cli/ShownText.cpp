/*
 * Decodes UTF-8 one character at a time with next, refusing overlong forms, surrogates and code
 * points above U+10FFFF. plain and json build their output from those characters: plain escapes
 * what a terminal should not receive, and json escapes it or replaces it. An undecodable byte is
 * handled alone, so decoding resumes at the byte after it.
 */
#include "cli/ShownText.h"

#include <cstdio>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

ShownText::Character ShownText::next(std::string_view text) {
  // Both callers check that the text is not empty before calling.
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  // The length the lead byte announces, and the least code point of that
  // length: a smaller one is an overlong form.
  size_t length = 0;
  char32_t least = 0;
  char32_t codePoint = 0;
  // For the bytes C3 A9, the lead byte gives 3, then (3 << 6) | 0x29 = 0xE9, which is é with
  // length 2. C0 80 decodes to 0, below the least value 0x80, and is refused as overlong.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, least = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, least = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, least = 0x10000, codePoint = lead & 0x07;
  } else {
    return {0, 0};
  }
  // A character cut off by the end of the text counts as invalid.
  if (text.size() < length) return {0, 0};
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!isContinuation(byte)) return {0, 0};
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (codePoint < least || surrogate || codePoint > 0x10FFFF) return {0, 0};
  return {codePoint, length};
}

bool ShownText::isControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

std::string ShownText::escaped(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string ShownText::plain(std::string_view text) {
  std::string shown;
  while (!text.empty()) {
    const Character c = next(text);
    if (c.length == 0) {
      shown += escaped("\\x%02x", static_cast<unsigned char>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    if (!isControl(c.codePoint))
      shown.append(text.substr(0, c.length));
    else
      shown += escaped(c.codePoint < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c.codePoint));
    text.remove_prefix(c.length);
  }
  return shown;
}

std::string ShownText::json(std::string_view text) {
  std::string shown = "\"";
  while (!text.empty()) {
    const Character c = next(text);
    if (c.length == 0) {
      // The bad byte alone is replaced and skipped, which keeps the output valid UTF-8.
      shown += kReplacement;
      text.remove_prefix(1);
      continue;
    }
    if (c.codePoint == '"' || c.codePoint == '\\') {
      shown += '\\';
      shown += static_cast<char>(c.codePoint);
    } else if (isControl(c.codePoint)) {
      shown += escaped("\\u%04x", static_cast<unsigned>(c.codePoint));
    } else {
      shown.append(text.substr(0, c.length));
    }
    text.remove_prefix(c.length);
  }
  return shown + "\"";
}
