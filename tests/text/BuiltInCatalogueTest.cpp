#include "text/BuiltInCatalogue.h"
#include "text/TextCatalogue.h"
#include "support/ShownTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Every section header of the built-in text with its line number.
const std::map<std::string, int> kHeaders = {
    {"Sys_Ovl", 5},
    {"Sys_AppTitle", 9},
    {"Sys_Form_Size", 13},
    {"Sys_Font_Name", 18},
    {"Sys_Font_Size", 20},
    {"Sys_Font_CharSet", 22},
    {"App_MenuList", 29},
    {"App_ButtonCaption", 41},
    {"App_Dialog_FOpen", 47},
    {"GI_AppInd_Opt_ComSel_Caption", 55},
    {"GI_AppInd_Opt_ComSel_Notice", 57},
    {"GI_AppInd_Opt_ComSel_Buttons", 59},
    {"GI_AppInd_Opt_ComSel_SizeOfButtons", 62},
    {"GI_AppInd_Opt_ComSel_OutofRange", 64},
    {"Seq_Message_00", 71},
    {"Seq_Message_OpWarn", 76},
    {"Seq_File_Flashw", 83},
    {"Seq_Mess_SequenceTips", 87},
    {"Seq_Mess_Cancel", 135},
    {"Seq_Mess_Error_Top", 139},
    {"Seq_Mess_Error_Main", 141},
    {"End_Of_Ovl", 156},
};

TEST(kBuiltInCatalogue, HeadersStandWhereExpectedAndNowhereElse) {
  // Every character must be printable ASCII. A line of '#' plus a name must be a listed header on
  // its listed line; a lone "#" is passed over by the size test.
  for (int n = 0; n < kBuiltInLineCount; ++n) {
    const std::string line = kBuiltInCatalogue[n];
    for (const char c : line) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "line " << n;
    if (line.size() < 2 || line[0] != '#') continue;
    const auto header = kHeaders.find(line.substr(1));
    ASSERT_NE(header, kHeaders.end()) << "unexpected header on line " << n;
    EXPECT_EQ(header->second, n) << line;
  }
  // The reverse check: each listed header must really stand on its line.
  for (const auto& [name, n] : kHeaders) EXPECT_EQ(std::string(kBuiltInCatalogue[n]), "#" + name);
}

// The two message tables hold a name padded to 17 characters, then "@".
TEST(kBuiltInCatalogue, MessageTableLinesHaveTheirSeparatorInColumn18) {
  // These are the lines between Seq_Mess_SequenceTips (87) and Seq_Mess_Cancel (135), and between
  // Seq_Mess_Error_Main (141) and End_Of_Ovl (156). Index 17 is column 18, and a leading space
  // would shift the name.
  for (const auto& [first, last] : {std::pair{88, 131}, std::pair{142, 154}}) {
    for (int n = first; n <= last; ++n) {
      const std::string line = kBuiltInCatalogue[n];
      ASSERT_GE(line.size(), 18u) << "line " << n;
      EXPECT_EQ(line[17], '@') << "line " << n;
      EXPECT_NE(line[0], ' ') << "line " << n;
    }
  }
}

TEST(kBuiltInCatalogue, CatalogueDeliversLineZeroOfEverySection) {
  TextCatalogue tex;
  tex.setLines(kBuiltInCatalogue);
  for (const auto& [name, n] : kHeaders) {
    const std::string expected =
        n + 1 < kBuiltInLineCount ? kBuiltInCatalogue[n + 1] : std::string(TextCatalogue::kErrorText);
    EXPECT_EQ(tex.getText(name, 0), expected) << name;
  }
}

}  // namespace

// Every line, against the list of shown texts kept apart from the code.
TEST(kBuiltInCatalogue, EveryLineReadsAsListed) {
  const ShownTexts texts = ShownTexts::load();
  // The list must have read whole and hold exactly one catalogue line per array line before any
  // line is compared.
  ASSERT_EQ(texts.error, "");
  ASSERT_EQ(texts.catalogueLines.size(), static_cast<size_t>(kBuiltInLineCount));
  for (int n = 0; n < kBuiltInLineCount; ++n) EXPECT_EQ(kBuiltInCatalogue[n], texts.catalogueLines[n]) << "line " << n;
}
