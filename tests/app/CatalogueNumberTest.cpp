/*
 * Checks catalogueNumber on a catalogue of "#Key" and value lines: a whole decimal value converts
 * to an int, and anything else, or a missing key, throws runtime_error.
 */
#include "app/CatalogueNumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

TEST(CatalogueNumber, AcceptsOnlyWholeDecimalNumbers) {
  struct Case {
    const char* line;
    std::optional<int> expected;  // none: the conversion throws
  };
  // A leading space, trailing letters, an empty line and a value too big for int are all refused;
  // a sign and zero are accepted.
  const Case cases[] = {{"440", 440},   {"-5", -5},         {"0", 0},          {"abc", std::nullopt},
                        {"", std::nullopt}, {"44x", std::nullopt}, {" 440", std::nullopt},
                        {"99999999999", std::nullopt}};
  for (const Case& c : cases) {
    // The key line is "#N" and the lookup asks for "N", so the '#' marks a key line and is not
    // part of the name.
    const std::vector<const char*> lines = {"#N", c.line};
    TextCatalogue text;
    text.setLines(lines);
    if (c.expected) {
      EXPECT_EQ(catalogueNumber(text, "N", 0), *c.expected) << c.line;
    } else {
      EXPECT_THROW(catalogueNumber(text, "N", 0), std::runtime_error) << c.line;
    }
  }
}

TEST(CatalogueNumber, MissingLineIsNotANumber) {
  // The catalogue has lines but no "#N", so this checks the missing case and not an empty
  // catalogue.
  const std::vector<const char*> lines = {"#Other", "1"};
  TextCatalogue text;
  text.setLines(lines);
  EXPECT_THROW(catalogueNumber(text, "N", 0), std::runtime_error);
}

}  // namespace
