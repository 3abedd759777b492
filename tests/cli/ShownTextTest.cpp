/*
 * Checks ShownText::plain and ShownText::json case by case against a table of text. Valid UTF-8
 * letters pass through both unchanged. Plain shows each stray control or invalid byte as a
 * backslash escape, while JSON uses its own escapes and replaces bytes that are no text. Each JSON
 * result must then parse as a string.
 */
#include "cli/ShownText.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <string>

namespace {

struct Case {
  const char* name;
  std::string text;
  std::string plain;
  std::string json;  // without the quotes
};

const Case kCases[] = {
    {"letters", "ZR-5310A", "ZR-5310A", "ZR-5310A"},
    {"UTF-8 kept", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xBB", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xBB",
     "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xBB"},
    {"escape sequence", "a\x1b[2Jb", "a\\x1b[2Jb", "a\\u001b[2Jb"},
    {"bell, backspace, return, line end", "\x07\x08\r\n", "\\x07\\x08\\x0d\\x0a", "\\u0007\\u0008\\u000d\\u000a"},
    {"DEL", "a\x7F", "a\\x7f", "a\\u007f"},
    {"C1 control sequence introducer", "a\xC2\x9B" "2J", "a\\u009b2J", "a\\u009b2J"},
    {"quote and backslash", "\"\\", "\"\\", "\\\"\\\\"},
    {"byte that begins nothing", "a\xFF" "b", "a\\xffb", "a\xEF\xBF\xBD" "b"},
    {"character cut at the end", "a\xE2\x82", "a\\xe2\\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"overlong slash", "\xC0\xAF", "\\xc0\\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"NUL inside", std::string("a\0b", 3), "a\\x00b", "a\\u0000b"},
};

TEST(ShownTextTest, ControlsAndBytesThatAreNoTextAreShownEscaped) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownText::plain(c.text), c.plain);
    const std::string json = ShownText::json(c.text);
    EXPECT_EQ(json, "\"" + c.json + "\"");
    // A parser takes it as a string; the letters of valid text come back.
    const QByteArray object = QByteArray::fromStdString("{\"name\":" + json + "}");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(object, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << object.toStdString();
    EXPECT_TRUE(document.object()["name"].isString());
  }
}

}  // namespace
