#include "text/BuiltInCatalogue.h"
#include "text/TextCatalogue.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string kError(TextCatalogue::kErrorText);

struct Lookup {
  std::string key;
  int index;
  std::string expected;
};

struct LookupCase {
  const char* name;
  std::vector<const char*> lines;  // empty: the built-in text
  std::vector<Lookup> lookups;     // asked in this order on one catalogue
};

// Every case runs its lookups in order on one catalogue, because what a
// lookup answers depends on how far earlier ones scanned.
const LookupCase kLookupCases[] = {
    {"BuiltInReaders",
     {},
     {{"Sys_Ovl", 0, "OVL"},
      {"sys_ovl", 0, kError},
      {"Sys_AppTitle", 0, "ZR-5310 Firm Update (Release E5)"},
      {"Sys_Form_Size", 0, "440"},
      {"Sys_Form_Size", 1, "200"}}},
    {"RewindToAnEarlierLine",
     {},
     {{"Sys_Form_Size", 1, "200"},
      {"Sys_Form_Size", 0, "440"},
      {"Sys_Form_Size", 1, "200"},
      {"Sys_Form_Size", 2, ""}}},
    {"IndexRunsPastTheSection",
     {},
     {{"Sys_Font_Name", 1, "#Sys_Font_Size"},
      {"GI_AppInd_Opt_ComSel_OutofRange", 1, "#"},
      {"Seq_Mess_Error_Top", 0, "Error "},
      {"Seq_Mess_Error_Main", 12,
       "Version          @$@The wrong firmware version is selected.@$@Confirm the firmware version."},
      {"End_Of_Ovl", 0, kError},
      {"Not_In_The_Text", 0, kError},
      {"Sys_Ovl", 0, "OVL"}}},
    {"EndMarkerStopsTheScan",
     {"#A", "a0", "#End_Of_Ovl", "#B", "b0"},
     {{"B", 0, kError}, {"End_Of_Ovl", 0, "#B"}, {"A", 0, "a0"}}},
    {"LoneHashIsAnOrdinaryLine",
     {"#", "x", "#A", "a0", "#"},
     {{"", 0, kError}, {"A", 1, "#"}, {"A", 0, "a0"}}},
    {"SpacesBelongToTheName",
     {"# A", "s0", "#B C ", "t0"},
     {{" A", 0, "s0"}, {"A", 0, kError}, {"B C ", 0, "t0"}, {"B C", 0, kError}}},
    {"RepeatedKeyResolvesToItsFirstHeader",
     {"#A", "first", "#A", "second"},
     {{"A", 0, "first"}, {"A", 1, "#A"}, {"A", 2, "second"}}},
    {"CommentsAndBlankLinesAreCounted",
     {"#A", "//c", "", "+&File @$%R"},
     {{"A", 2, "+&File @$%R"}, {"A", 0, "//c"}, {"A", 1, ""}}},
    {"FailedLookupKeepsTheCursor",
     {"#A", "a0", "a1"},
     {{"A", 1, "a1"}, {"A", 5, kError}, {"A", 1, "a1"}, {"A", -1, kError}, {"A", 0, "a0"}}},
    {"UnreadableLineStopsTheScanThere",
     {"#A", "a0", nullptr, "#B", "b0"},
     {{"A", 0, "a0"}, {"A", 1, kError}, {"B", 0, kError}, {"A", 0, "a0"}}},
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class TextCatalogueLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(TextCatalogueLookup, AnswersInOrder) {
  const LookupCase& c = GetParam();
  TextCatalogue tex;
  if (c.lines.empty())
    tex.setLines(kBuiltInCatalogue);
  else
    tex.setLines(c.lines);
  for (const Lookup& l : c.lookups)
    EXPECT_EQ(tex.getText(l.key, l.index), l.expected) << "key \"" << l.key << "\" index " << l.index;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextCatalogueLookup, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

// The catalogue borrows the array, so changing a line shows which lines the
// scan has already passed: it reads only up to the header asked for, and a
// line it has passed is never read for a header again.
TEST(TextCatalogue, ScansLazilyAndNeverTwice) {
  std::vector<const char*> lines = {"#A", "a0", "#B", "b0", "#C", "c0"};
  TextCatalogue tex;
  ASSERT_EQ(tex.setLines(lines), 1);
  EXPECT_EQ(tex.getText("A", 0), "a0");
  lines[2] = "#Z";  // not scanned yet: the change is seen
  EXPECT_EQ(tex.getText("Z", 0), "b0");
  EXPECT_EQ(tex.getText("B", 0), kError);
  lines[0] = "#Q";  // scanned already: the record of A stands
  EXPECT_EQ(tex.getText("A", 1), "#Z");
  EXPECT_EQ(tex.getText("Q", 0), kError);
}

TEST(TextCatalogue, SecondSetLinesIsRefused) {
  const std::vector<const char*> first = {"#A", "first"};
  const std::vector<const char*> second = {"#A", "second"};
  TextCatalogue tex;
  EXPECT_EQ(tex.setLines(first), 1);
  EXPECT_EQ(tex.setLines(second), 0);
  EXPECT_EQ(tex.getText("A", 0), "first");
}

TEST(TextCatalogue, LookupBeforeSetLinesLeavesTheCatalogueUnusable) {
  TextCatalogue tex;
  EXPECT_EQ(tex.getText("Sys_Ovl", 0), kError);
  EXPECT_EQ(tex.setLines(kBuiltInCatalogue), 1);
  EXPECT_EQ(tex.getText("Sys_Ovl", 0), kError);
}

TEST(TextCatalogue, SourceWithoutArrayAnswersTheErrorText) {
  TextCatalogue tex;
  EXPECT_EQ(tex.setLines({}), 1);
  EXPECT_EQ(tex.getText("A", 0), kError);
}

TEST(TextCatalogue, LongLinesAreCutTo1022Characters) {
  for (const std::size_t length : {1021u, 1022u, 1023u, 1500u}) {
    const std::string line(length, 'x');
    const std::vector<const char*> lines = {"#A", line.c_str(), "after"};
    TextCatalogue tex;
    tex.setLines(lines);
    EXPECT_EQ(tex.getText("A", 0), line.substr(0, 1022)) << length;
    EXPECT_EQ(tex.getText("A", 1), "after") << length;  // the rest of a long line is dropped
  }
}

TEST(TextCatalogue, LongHeaderKeepsItsFirst1021NameCharacters) {
  const std::string header = "#" + std::string(1500, 'k');
  const std::vector<const char*> lines = {header.c_str(), "line"};
  TextCatalogue tex;
  tex.setLines(lines);
  EXPECT_EQ(tex.getText(header.substr(1), 0), kError);
  EXPECT_EQ(tex.getText(std::string(1021, 'k'), 0), "line");
}

}  // namespace
