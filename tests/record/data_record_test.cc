#include "record/data_record.h"

#include <string>

#include <gtest/gtest.h>

#include "record/error_record.h"
#include "record/grouping_request.h"
#include "record/request_arena.h"
#include "record/text.h"

namespace tessel {
namespace {

TEST(DataRecordTest, StartsEmptyAndUnsuccessful) {
  DataRecord record;
  EXPECT_FALSE(record.success);
  EXPECT_TRUE(record.errors.empty());
  EXPECT_TRUE(record.items.empty());
  EXPECT_TRUE(record.lists.empty());

  GroupingRequest request;
  EXPECT_EQ(request.spell_output, &request.spell);
  EXPECT_TRUE(request.episodes.empty());
}

// Absent, present and empty, and present with a value stay three states through every
// accessor; only Item and List create, and only what is absent.
TEST(DataRecordTest, AbsentEmptyAndValueStayApart) {
  DataRecord record;
  EXPECT_EQ(record.FindItem("SEX"), nullptr);
  EXPECT_EQ(record.ItemText("SEX"), "");
  EXPECT_FALSE(record.HasItem("SEX"));  // reading the text created nothing

  EXPECT_EQ(record.Item("SEX"), "");  // the creating read
  ASSERT_NE(record.FindItem("SEX"), nullptr);
  EXPECT_EQ(*record.FindItem("SEX"), "");

  record.SetItem("Age", "45");
  EXPECT_EQ(record.Item("Age"), "45");  // the creating read keeps a value
  EXPECT_EQ(record.items.size(), 2u);

  // Names are case-sensitive and single items are not lists.
  EXPECT_EQ(record.FindItem("sex"), nullptr);
  EXPECT_EQ(record.FindList("SEX"), nullptr);

  EXPECT_EQ(record.FindList("Diagnosis"), nullptr);
  record.List("Diagnosis");
  ASSERT_NE(record.FindList("Diagnosis"), nullptr);
  EXPECT_TRUE(record.FindList("Diagnosis")->empty());
  record.List("Diagnosis").push_back("A01");
  record.List("Diagnosis").push_back("");
  EXPECT_EQ(*record.FindList("Diagnosis"), (StringList{"A01", ""}));
  EXPECT_FALSE(record.HasItem("Diagnosis"));
}

TEST(DataRecordTest, SetReplacesAddKeeps) {
  DataRecord record;
  EXPECT_TRUE(record.AddItem("HRG", "AA01A"));
  EXPECT_FALSE(record.AddItem("HRG", "BB02B"));
  EXPECT_EQ(record.ItemText("HRG"), "AA01A");
  record.SetItem("HRG", "CC03C");
  EXPECT_EQ(record.ItemText("HRG"), "CC03C");

  // Add does not replace an empty text either: present is present.
  record.SetItem("Flag", "");
  EXPECT_FALSE(record.AddItem("Flag", "F"));
  EXPECT_EQ(*record.FindItem("Flag"), "");
  record.SetItem("Flag", "");
  EXPECT_EQ(*record.FindItem("Flag"), "");
}

// A text of any length, set, added or set over another of any length (a long one held apart
// or a short one held in place), or set from the item's own text, reads back as it was given.
TEST(DataRecordTest, TextsOfEveryLengthReadBackAsGiven) {
  const std::string bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (std::size_t before = 0; before <= 20; ++before) {
    for (std::size_t after = 0; after <= 20; ++after) {
      SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(after) + " bytes");
      const std::string first = bytes.substr(0, before);
      const std::string second = bytes.substr(bytes.size() - after);
      DataRecord record;
      record.SetItem(item::HRG, first);
      EXPECT_TRUE(record.AddItem(item::PBC, second));
      EXPECT_EQ(record.ItemText(item::HRG), first);
      EXPECT_EQ(record.ItemText(item::PBC), second);
      record.SetItem(item::HRG, second);
      EXPECT_EQ(record.ItemText(item::HRG), second);
      record.SetItem(item::HRG, record.ItemText(item::HRG).substr(after / 2));
      EXPECT_EQ(record.ItemText(item::HRG), second.substr(after / 2));
    }
  }
}

// In a request's arena as on the heap, a record keeps its own copy of a text it is given
// (so the caller's bytes may change or go) and of one taken from itself, but keeps a view of
// bytes that last for the request; a text set again to the same bytes keeps its copy.
TEST(DataRecordTest, TextsAreCopiedUnlessTheyLast) {
  RequestArena arena;
  for (const bool in_arena : {false, true}) {
    SCOPED_TRACE(in_arena ? "in an arena" : "on the heap");
    RequestArenaScope scope(in_arena ? &arena : nullptr);
    DataRecord record;
    std::string given = "EB10A";
    record.SetItem(item::HRG, given);
    const Text& hrg = record.Item(item::HRG);
    EXPECT_NE(hrg.data(), given.data());
    given.assign("XXXXXXXXXXXXXXXXXXXXXXXX");
    EXPECT_EQ(hrg, "EB10A");
    const char* kept = hrg.data();
    record.SetItem(item::HRG, std::string("EB10A"));
    EXPECT_EQ(hrg.data(), kept);
    record.SetItem(item::PBC, hrg);
    record.SetItem(item::HRG, hrg.substr(1, 3));
    EXPECT_EQ(hrg, "B10");
    EXPECT_EQ(record.ItemText(item::PBC), "EB10A");

    static const char kLasting[] = "WA14Z";
    record.SetItem(item::HRG, LastingText{kLasting});
    EXPECT_EQ(hrg.data(), kLasting);
    EXPECT_TRUE(record.AddItem(item::AgeType, LastingText{kLasting}.bytes));
    EXPECT_NE(record.FindItem(item::AgeType)->data(), kLasting);
  }
}

// A text of any length appended to a list with room for it, from elsewhere or from the list's
// own last text, reads back as it was given.
TEST(DataRecordTest, AppendedTextsOfEveryLengthReadBackAsGiven) {
  const std::string bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (std::size_t length = 0; length <= 20; ++length) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    const std::string text = bytes.substr(0, length);
    StringList list;
    list.reserve(2);
    AppendText(list, text);
    AppendText(list, list.back());
    EXPECT_EQ(list, (StringList{text, text}));
  }
}

TEST(DataRecordTest, ReferencesSurviveLaterInsertions) {
  DataRecord record;
  const Text& hrg = record.Item("HRG");
  StringList& procedures = record.List("Procedure");
  for (int i = 0; i < 1000; ++i) {
    record.SetItem("Item" + std::to_string(i), "x");
    record.List("List" + std::to_string(i)).push_back("y");
  }
  record.SetItem("HRG", "AA01A");
  procedures.push_back("W371");
  EXPECT_EQ(record.ItemText("HRG"), "AA01A");
  EXPECT_EQ(hrg, "AA01A");
  EXPECT_EQ(*record.FindList("Procedure"), StringList{"W371"});
}

TEST(ErrorRecordTest, TheThreeForms) {
  const ErrorRecord plain = ErrorRecord::Make("SEX", "9", kMsgInvalid, kSectionSpell);
  EXPECT_EQ(plain.field, "SEX");
  EXPECT_EQ(plain.value, "9");
  EXPECT_EQ(plain.index, "");
  EXPECT_EQ(plain.message, kMsgInvalid);
  EXPECT_EQ(plain.section, kSectionSpell);

  const struct {
    std::size_t position;
    const char* index;
  } positions[] = {{0, "0"}, {7, "7"}, {10, "10"}, {86, "86"}, {4294967296u, "4294967296"}};
  for (const auto& p : positions) {
    const ErrorRecord at = ErrorRecord::MakeAt("Diagnosis", "Z99", p.position, kMsgBlank,
                                               kSectionEpisode);
    EXPECT_EQ(at.index, p.index);
    EXPECT_EQ(at.field, "Diagnosis");
    EXPECT_EQ(at.value, "Z99");
    EXPECT_EQ(at.message, kMsgBlank);
    EXPECT_EQ(at.section, kSectionEpisode);
  }

  const ErrorRecord free_text = ErrorRecord::FreeText("PLUGIN", "Some free text");
  EXPECT_EQ(free_text.field, "PLUGIN");
  EXPECT_EQ(free_text.value, "Some free text");
  EXPECT_EQ(free_text.index, "");
  EXPECT_EQ(free_text.message, kMsgFreeText);
  EXPECT_EQ(free_text.section, kSectionEpisode);
}

TEST(ErrorRecordTest, ErrorsKeepInsertionOrder) {
  DataRecord record;
  record.AddError(ErrorRecord::Make("B", "", kMsgBlank, kSectionEpisode));
  record.AddError(ErrorRecord::Make("A", "", kMsgBlank, kSectionEpisode));
  record.AddError(ErrorRecord::Make("B", "", kMsgBlank, kSectionEpisode));
  ASSERT_EQ(record.errors.size(), 3u);
  EXPECT_EQ(record.errors[0].field + record.errors[1].field + record.errors[2].field, "BAB");
}

}  // namespace
}  // namespace tessel
