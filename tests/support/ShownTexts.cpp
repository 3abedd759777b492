/*
 * Reads the shown-texts list into a ShownTexts, one entry per line, skipping blank lines and lines
 * that begin with '#'. Each entry starts with its kind: a window text kept by name, or a numbered
 * message line, screen row or catalogue line whose numbers must run 0, 1, 2 and so on in file
 * order. The first line that cannot be read stops the load and sets error to its line number and
 * text; entries read before it stay in the result.
 */
#include "support/ShownTexts.h"

#include <fstream>
#include <sstream>

namespace {

// Reads one quoted text with its escapes; false on anything else.
bool readQuoted(std::istream& in, std::string& text) {
  in >> std::ws;
  // A quoted text must open with '"' once leading whitespace is skipped.
  if (in.get() != '"') return false;
  text.clear();
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    if (c == '"') return true;
    if (c != '\\') {
      text.push_back(static_cast<char>(c));
      continue;
    }
    switch (in.get()) {
      case 'r': text.push_back('\r'); break;
      case 'n': text.push_back('\n'); break;
      case '"': text.push_back('"'); break;
      case '\\': text.push_back('\\'); break;
      default: return false;
    }
  }
  // The input ended before a closing quote.
  return false;
}

// A numbered entry must come in order, so that a line left out is noticed.
template <typename Entry>
bool appendInOrder(std::vector<Entry>& entries, int number, Entry entry) {
  // For example, an entry numbered 2 is taken only once entries 0 and 1 are in; a repeated or
  // skipped number fails.
  if (number != static_cast<int>(entries.size())) return false;
  entries.push_back(std::move(entry));
  return true;
}

bool readEntry(const std::string& line, ShownTexts& texts) {
  std::istringstream in(line);
  std::string kind;
  in >> kind;
  if (kind == "window") {
    std::string name, text;
    // Window texts carry no number, and emplace reports false for a name already present, so a
    // repeated name fails the line.
    return static_cast<bool>(in >> name) && readQuoted(in, text) && texts.windowTexts.emplace(name, text).second;
  }
  // The number is read before the kind is checked, so an unknown kind followed by a number still
  // fails at the catalogue test below.
  int number = -1;
  if (!(in >> number)) return false;
  if (kind == "message") {
    std::string colour;
    ShownTexts::MessageLine entry;
    if (!(in >> colour) || (colour != "red" && colour != "black") || !readQuoted(in, entry.text)) return false;
    entry.red = colour == "red";
    return appendInOrder(texts.messageLines, number, std::move(entry));
  }
  if (kind == "screen") {
    ShownTexts::ScreenRow entry;
    std::string bar;
    // A screen row is its number, first and last line, two quoted captions, then "shown" or
    // "hidden".
    if (!(in >> entry.firstLine >> entry.lastLine) || !readQuoted(in, entry.firstCaption) ||
        !readQuoted(in, entry.secondCaption) || !(in >> bar) || (bar != "shown" && bar != "hidden"))
      return false;
    entry.barShown = bar == "shown";
    return appendInOrder(texts.screens, number, std::move(entry));
  }
  std::string text;
  return kind == "catalogue" && readQuoted(in, text) && appendInOrder(texts.catalogueLines, number, std::move(text));
}

}  // namespace

ShownTexts ShownTexts::load() {
  ShownTexts texts;
  // ZR5310_SHOWN_TEXTS is a string literal, joined at compile time with the literals around it.
  std::ifstream file(ZR5310_SHOWN_TEXTS, std::ios::binary);
  if (!file) {
    texts.error = "cannot read " ZR5310_SHOWN_TEXTS;
    return texts;
  }
  // Skipped lines are counted too, so the error names the line as it stands in the file.
  int number = 0;
  for (std::string line; std::getline(file, line);) {
    ++number;
    if (line.empty() || line.front() == '#') continue;
    if (!readEntry(line, texts)) {
      texts.error = "line " + std::to_string(number) + " of " ZR5310_SHOWN_TEXTS " cannot be read: " + line;
      return texts;
    }
  }
  return texts;
}
