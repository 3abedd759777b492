/*
 * Reads one catalogue line and parses all of it as a decimal int, or throws std::runtime_error
 * quoting the line, its index and key.
 */
#include "app/CatalogueNumber.h"

#include <charconv>
#include <stdexcept>
#include <string>

int catalogueNumber(TextCatalogue& text, std::string_view key, int index) {
  const std::string line = text.getText(key, index);
  int value = 0;
  const char* last = line.data() + line.size();
  const auto [end, ec] = std::from_chars(line.data(), last, value);
  // An empty line, a value beyond int range, or trailing text such as "12px" all throw.
  if (line.empty() || ec != std::errc() || end != last)
    throw std::runtime_error("'" + line + "' is not a valid number (line " + std::to_string(index) +
                             " of \"" + std::string(key) + "\").");
  return value;
}
