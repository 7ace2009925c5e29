#include "apc/hrg_selection.h"

#include <gtest/gtest.h>

#include "apc_test_util.h"

namespace tessel {
namespace {

using testing::ItemsText;

struct SelectionCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> items;
  bool has_error;
  const char* expected;  // "HRG" and "GroupingMethodFlag"
};

TEST(HRGSelectionTest, TakesTheFirstCandidateUnlessChapterUVetoes) {
  const SelectionCase cases[] = {
      {"diagnosis only", {{"DiagHRG", "EB10C"}}, false,
       R"({"HRG":"EB10C","GroupingMethodFlag":"D"})"},
      {"diagnosis in chapter U", {{"DiagHRG", "UZ01Z"}}, false,
       R"({"HRG":"UZ01Z","GroupingMethodFlag":"U"})"},
      {"trauma before everything",
       {{"TraumaHRG", "VA01Z"}, {"BurnHRG", "JB01A"}, {"ProcHRG", "HT12A"},
        {"ExceptHRG", "PB03Z"}, {"DiagHRG", "HE11A"}},
       false, R"({"HRG":"VA01Z","GroupingMethodFlag":"M"})"},
      {"burns before procedure", {{"BurnHRG", "JB07A"}, {"ProcHRG", "HN12C"}}, false,
       R"({"HRG":"JB07A","GroupingMethodFlag":"B"})"},
      {"procedure before exception", {{"ProcHRG", "HN12C"}, {"ExceptHRG", "PB03Z"}}, false,
       R"({"HRG":"HN12C","GroupingMethodFlag":"P"})"},
      {"exception before diagnosis", {{"ExceptHRG", "PB03Z"}, {"DiagHRG", "PB03Z"}}, false,
       R"({"HRG":"PB03Z","GroupingMethodFlag":"G"})"},
      {"empty candidates are passed over",
       {{"TraumaHRG", ""}, {"BurnHRG", ""}, {"ProcHRG", "ED28C"}}, false,
       R"({"HRG":"ED28C","GroupingMethodFlag":"P"})"},
      {"chapter U trauma vetoes a procedure", {{"TraumaHRG", "UZ01Z"}, {"ProcHRG", "ED28C"}},
       false, R"({"HRG":"UZ01Z","GroupingMethodFlag":"U"})"},
      {"chapter U burns veto a diagnosis", {{"BurnHRG", "UZ01Z"}, {"DiagHRG", "JB10Z"}}, false,
       R"({"HRG":"UZ01Z","GroupingMethodFlag":"U"})"},
      {"chapter U diagnosis vetoes trauma", {{"TraumaHRG", "VA02Z"}, {"DiagHRG", "UZ01Z"}},
       false, R"({"HRG":"UZ01Z","GroupingMethodFlag":"U"})"},
      {"lower-case u is no chapter", {{"DiagHRG", "uz01z"}}, false,
       R"({"HRG":"uz01z","GroupingMethodFlag":"D"})"},
      {"a veto keeps an HRG written directly",
       {{"HRG", "XX99Z"}, {"GroupingMethodFlag", "Q"}, {"ProcHRG", "UZ01Z"}}, false,
       R"({"HRG":"XX99Z","GroupingMethodFlag":"Q"})"},
      {"no candidates keep an HRG written directly", {{"HRG", "XX99Z"}}, false,
       R"({"HRG":"XX99Z"})"},
      {"an empty HRG is replaced", {{"HRG", ""}}, false,
       R"({"HRG":"UZ01Z","GroupingMethodFlag":"U"})"},
      {"nothing at all", {}, false, R"({"HRG":"UZ01Z","GroupingMethodFlag":"U"})"},
      {"a record with errors takes no candidate", {{"DiagHRG", "EB10C"}}, true,
       R"({"HRG":"UZ01Z","GroupingMethodFlag":"U"})"},
      {"a record with errors keeps a direct HRG", {{"HRG", "XX99Z"}, {"ProcHRG", "ED28C"}}, true,
       R"({"HRG":"XX99Z"})"},
      {"a candidate replaces a direct HRG", {{"HRG", "XX99Z"}, {"DiagHRG", "EB10C"}}, false,
       R"({"HRG":"EB10C","GroupingMethodFlag":"D"})"},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecord record;
    for (const auto& [name, value] : c.items) record.SetItem(name, value);
    if (c.has_error) record.AddError(ErrorRecord::FreeText("EPISODE", "earlier problem"));
    SelectHRG(record);
    EXPECT_EQ(ItemsText(record, {"HRG", "GroupingMethodFlag"}), c.expected);
  }
}

TEST(HRGSelectionTest, UngroupableIsTheWholeText) {
  DataRecord record;
  EXPECT_FALSE(IsUngroupable(record));
  record.SetItem("HRG", "UZ01Z ");
  EXPECT_FALSE(IsUngroupable(record));
  MarkUngroupable(record);
  EXPECT_TRUE(IsUngroupable(record));
  EXPECT_EQ(ItemsText(record, {"HRG", "GroupingMethodFlag"}),
            R"({"HRG":"UZ01Z","GroupingMethodFlag":"U"})");
}

}  // namespace
}  // namespace tessel
