#include "plugin/request_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessel {
namespace {

struct Read {
  bool ok = false;
  GroupingRequest request;
  ParsedRequest parsed;
};

void ReadText(const char* text, Read* read) {
  read->ok = ReadRequest(text, &read->request, &read->parsed);
}

TEST(RequestReaderTest, RejectsTextThatIsNotAnObject) {
  for (const char* text : {"", "nul", "{", "[1]", "\"x\"", "5", "{} {}", "{\"a\":1e400}",
                           "{\"Group\":\"NRD\",}"}) {
    Read read;
    ReadText(text, &read);
    EXPECT_FALSE(read.ok) << text;
  }
}

TEST(RequestReaderTest, ReadsSpellAndEpisodeMembersInTextOrder) {
  Read read;
  ReadText(R"({"Group":"APC","Spell":{"Id":"S","Age":"1","Age":"2","Diagnosis":["A",3,"B",null,
    ["C"],{"D":"E"}],"Diagnosis":["F"],"Flag":true,"Obj":{"x":"y"},"Num":25,
    "Episodes":[{"Id":"1","Procedure":[]},7,{"Id":"3"}],"EpisodesMore":[{"Id":"4"}],
    "EpisodesText":"ignored"}})",
           &read);
  ASSERT_TRUE(read.ok);
  EXPECT_TRUE(read.parsed.group_is_text);
  EXPECT_EQ(read.parsed.group, "APC");
  const DataRecord& spell = read.request.spell;
  EXPECT_EQ(spell.ItemText("Age"), "2");
  EXPECT_EQ(*spell.FindList("Diagnosis"), (StringList{"A", "B", "F"}));
  EXPECT_FALSE(spell.HasItem("Flag"));
  EXPECT_FALSE(spell.HasItem("Obj"));
  EXPECT_FALSE(spell.HasItem("Num"));
  EXPECT_FALSE(spell.HasItem("EpisodesText"));
  EXPECT_FALSE(spell.HasList("Episodes"));
  ASSERT_EQ(read.request.episodes.size(), 4u);
  EXPECT_EQ(read.request.episodes[0].ItemText("Id"), "1");
  ASSERT_TRUE(read.request.episodes[0].HasList("Procedure"));
  EXPECT_TRUE(read.request.episodes[0].FindList("Procedure")->empty());
  EXPECT_TRUE(read.request.episodes[1].items.empty());  // 7: an empty episode keeps alignment
  EXPECT_EQ(read.request.episodes[2].ItemText("Id"), "3");
  EXPECT_EQ(read.request.episodes[3].ItemText("Id"), "4");
}

TEST(RequestReaderTest, TopLevelMembersCountFromTheirFirstOccurrence) {
  Read read;
  ReadText(R"({"Group":7,"Group":"NRD","Spell":"x","Spell":{"Id":"S"},
    "ExtraSpellItems":["HRG",1,"PDiag"],"ExtraSpellItems":["No"],"ExtraEpisodeItems":"HRG"})",
           &read);
  ASSERT_TRUE(read.ok);
  EXPECT_FALSE(read.parsed.group_is_text);
  EXPECT_FALSE(read.request.spell.HasItem("Id"));
  EXPECT_TRUE(read.parsed.has_extra_spell_items);
  EXPECT_EQ(read.parsed.extra_spell_items, (StringList{"HRG", "PDiag"}));
  EXPECT_FALSE(read.parsed.has_extra_episode_items);
}

TEST(RequestReaderTest, KeepsHighBytesAndDecodesEscapes) {
  Read read;
  ReadText("{\"Spell\":{\"Id\":\"\xC3\xA9\xFF\\u00e9\\n\"}}", &read);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.request.spell.ItemText("Id"), "\xC3\xA9\xFF\xC3\xA9\n");
}

TEST(RequestReaderTest, DeepNestingDoesNotExhaustTheStack) {
  std::string text = "{\"Spell\":{\"Id\":\"S\",\"Deep\":";
  text += std::string(200000, '[') + std::string(200000, ']') + "}}";
  Read read;
  ReadText(text.c_str(), &read);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.request.spell.ItemText("Id"), "S");
}

// Text nested deeper than any request is read a second time, by the other parser: what the
// first reading took before it stopped is not kept twice, and nesting just short of that depth
// reads the same.
TEST(RequestReaderTest, NestingAtAnyDepthReadsTheSameRecords) {
  for (std::size_t depth : {1, 100, 130, 5000}) {
    SCOPED_TRACE(std::to_string(depth) + " deep");
    std::string text =
        "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"S\",\"Diagnosis\":[\"A\"],"
        "\"Episodes\":[{\"Id\":\"1\",\"Procedure\":[\"P\"]}],\"Deep\":";
    text += std::string(depth, '[') + std::string(depth, ']') +
            ",\"Diagnosis\":[\"B\"],\"Episodes\":[{\"Id\":\"2\"}]},"
            "\"ExtraSpellItems\":[\"HRG\"]}";
    Read read;
    ReadText(text.c_str(), &read);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.parsed.group, "APC");
    EXPECT_EQ(read.parsed.extra_spell_items, (StringList{"HRG"}));
    const DataRecord& spell = read.request.spell;
    EXPECT_EQ(*spell.FindList(item::Diagnosis), (StringList{"A", "B"}));
    ASSERT_EQ(read.request.episodes.size(), 2u);
    EXPECT_EQ(*read.request.episodes[0].FindList(item::Procedure), (StringList{"P"}));
    EXPECT_EQ(read.request.episodes[1].ItemText(item::Id), "2");
    EXPECT_EQ(read.request.spell_output, &read.request.spell);
  }
  // Unparsable after the depth that sends it to the second reading: still refused.
  std::string broken = "{\"Spell\":{\"Deep\":" + std::string(5000, '[') + "}}";
  Read read;
  ReadText(broken.c_str(), &read);
  EXPECT_FALSE(read.ok);
}

// A text that leaves the plain form only late, after episodes and lists were read, is read
// again from the start by the other parser: the records are those of the plain text, with
// nothing of the first reading kept twice.
TEST(RequestReaderTest, ATextThatIsPlainOnlyUpToItsEndReadsAsThePlainOne) {
  const std::string head =
      "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"S\",\"Diagnosis\":[\"A\"],"
      "\"Episodes\":[{\"Id\":\"1\",\"Procedure\":[\"P\"]}]";
  const std::string tail = "},\"ExtraSpellItems\":[\"HRG\"]}";
  const std::vector<std::string> lates = {
      "", ",\"Num\":1", ",\"Flag\":true", ",\"Text\":\"\\/\"",
      ",\"Deep\":" + std::string(200, '[') + std::string(200, ']')};
  for (const std::string& late : lates) {
    SCOPED_TRACE(late);
    Read read;
    ReadText((head + late + tail).c_str(), &read);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.parsed.group, "APC");
    EXPECT_EQ(read.parsed.extra_spell_items, (StringList{"HRG"}));
    EXPECT_EQ(*read.request.spell.FindList(item::Diagnosis), (StringList{"A"}));
    ASSERT_EQ(read.request.episodes.size(), 1u);
    EXPECT_EQ(*read.request.episodes[0].FindList(item::Procedure), (StringList{"P"}));
  }
}

// A name is guessed from the one at its place in the record before, in this request or the one
// before it; a name that held an escape is never guessed from its bytes as decoded, so that
// text those bytes would match is read for what it says: refused, or with its own escape.
TEST(RequestReaderTest, ANameGuessedFromTheRequestBeforeReadsAsItsText) {
  struct Case {
    const char* first;
    const char* second;
    const char* name;  // of the second's one episode item; nullptr: refused
  };
  const Case cases[] = {
      {R"({"Spell":{"Episodes":[{"a\"b":"1"}]}})", R"({"Spell":{"Episodes":[{"a"b":"2"}]}})",
       nullptr},
      {R"({"Spell":{"Episodes":[{"a\\b":"1"}]}})", R"({"Spell":{"Episodes":[{"a\b":"2"}]}})",
       "a\b"},
      {R"({"Spell":{"Episodes":[{"Age":"1"}]}})", R"({"Spell":{"Episodes":[{"Age":"2"}]}})",
       "Age"},
      {R"({"Spell":{"Episodes":[{"Age":"1"}]}})", R"({"Spell":{"Episodes":[{"Ages":"2"}]}})",
       "Ages"},
      {R"({"Spell":{"Episodes":[{"Ages":"1"}]}})", R"({"Spell":{"Episodes":[{"Age":"2"}]}})",
       "Age"},
      {R"({"Spell":{"Episodes":[{"Age":"1"}]}})", R"({"Spell":{"Episodes":[{"Age)", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    RequestReader reader;
    GroupingRequest first;
    ParsedRequest first_parsed;
    ASSERT_TRUE(reader.Read(c.first, &first, &first_parsed));
    GroupingRequest second;
    ParsedRequest parsed;
    EXPECT_EQ(reader.Read(c.second, &second, &parsed), c.name != nullptr);
    if (!c.name) continue;
    ASSERT_EQ(second.episodes.size(), 1u);
    EXPECT_EQ(second.episodes[0].ItemText(std::string_view(c.name)), "2");
  }
}

// Codes of every length read as they are written, a later array of the same name after the
// earlier one's codes.
TEST(RequestReaderTest, CodesOfEveryLengthReadAsWritten) {
  const std::string bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  StringList codes;
  std::string first = "[";
  std::string second = "[";
  for (std::size_t length = 0; length <= 20; ++length) {
    codes.push_back(bytes.substr(0, length));
    std::string& array = length < 10 ? first : second;
    array += (array.size() > 1 ? ",\"" : "\"") + codes.back() + "\"";
  }
  const std::string text = "{\"Spell\":{\"Episodes\":[{\"Diagnosis\":" + first +
                           "],\"Diagnosis\":" + second + "]}]}}";
  Read read;
  ReadText(text.c_str(), &read);
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.request.episodes.size(), 1u);
  EXPECT_EQ(*read.request.episodes[0].FindList(item::Diagnosis), codes);
}

// The text is parsed in place in a copy: escapes (in names, values, codes and unknown names)
// are decoded there, the caller's text is left as it was, and the records read the same with
// the request arena current as without it, for a request larger than the blocks the arena
// keeps as for the small one after it.
TEST(RequestReaderTest, ParsesACopyInPlaceInOrOutOfTheArena) {
  const std::string text =
      "{\"Spell\":{\"\\u0048RG\":\"A\\\"B\",\"Odd\\tName\":\"\\u00e9\",\"Episodes\":[{"
      "\"Diagnosis\":[\"A\\/1\",\"\",\"B\\\\2\"],\"Mine\":[\"x\\ny\"],\"Id\":\"1\"}]}}";
  const std::string big = "{\"Spell\":{\"Id\":\"" + std::string(5 << 20, 'x') + "\"}}";
  RequestArena arena;
  for (bool in_arena : {false, true}) {
    for (const std::string* request : {&text, &big, &text}) {
      SCOPED_TRACE(std::string(in_arena ? "in the arena, " : "on the heap, ") +
                   std::to_string(request->size()) + " bytes");
      RequestArenaScope scope(in_arena ? &arena : nullptr);
      const std::string before = *request;
      Read read;
      ReadText(request->c_str(), &read);
      ASSERT_TRUE(read.ok);
      EXPECT_EQ(*request, before);
      const DataRecord& spell = read.request.spell;
      if (request == &big) {
        EXPECT_EQ(spell.ItemText("Id").size(), std::size_t{5 << 20});
        continue;
      }
      EXPECT_EQ(spell.ItemText(item::HRG), "A\"B");
      EXPECT_EQ(spell.ItemText("Odd\tName"), "\xC3\xA9");
      ASSERT_EQ(read.request.episodes.size(), 1u);
      const DataRecord& episode = read.request.episodes[0];
      EXPECT_EQ(*episode.FindList(item::Diagnosis), (StringList{"A/1", "", "B\\2"}));
      EXPECT_EQ(*episode.FindList("Mine"), (StringList{"x\ny"}));
      EXPECT_EQ(episode.ItemText(item::Id), "1");
    }
  }
}

// A record's names are tried against those at the same place in the record before; a name
// that differs from the one there by a single byte, at its start, its middle or its end, is
// still read as itself, at every length from one byte to more than sixteen.
TEST(RequestReaderTest, ANameUnlikeTheOneBeforeAtItsPlaceIsReadAsItself) {
  for (const std::string name : {"Id", "SEX", "PBC", "BCSD", "PDiag", "EpiDur", "ALT_HRG",
                                 "MAINSPEF", "Loopback1", "Diagnosis", "CC_Start_Date",
                                 "CRITICALCAREDAYS", "GroupingMethodFlag",
                                 "SpellReportingEpiDur"}) {
    for (std::size_t at : {std::size_t{0}, name.size() / 2, name.size() - 1}) {
      std::string other = name;
      other[at] = other[at] == '#' ? '$' : '#';
      SCOPED_TRACE(name + " then " + other);
      const std::string text = "{\"Spell\":{\"Episodes\":[{\"" + name + "\":\"1\"},{\"" +
                               other + "\":\"2\"},{\"" + name + "\":\"3\"}]}}";
      Read read;
      ReadText(text.c_str(), &read);
      ASSERT_TRUE(read.ok);
      ASSERT_EQ(read.request.episodes.size(), 3u);
      const DataRecord& second = read.request.episodes[1];
      EXPECT_FALSE(second.HasItem(name));
      EXPECT_EQ(second.ItemText(other), "2");
      EXPECT_EQ(read.request.episodes[2].ItemText(name), "3");
    }
  }
}


// Told that its texts last, a reader in a request arena keeps an episode's items and codes as
// views of the caller's text, whether a member's name was guessed from the episode before or
// read whole; told nothing, or with no arena current, it keeps copies. Either way they read
// the same.
TEST(RequestReaderTest, ItemsAreViewsOfATextThatLastsAndCopiesOfAnyOther) {
  const std::string text =
      "{\"Spell\":{\"Episodes\":[{\"Id\":\"1\",\"SEX\":\"2\",\"Diagnosis\":[\"A01\"]},"
      "{\"Id\":\"2\",\"SEX\":\"1\",\"Diagnosis\":[\"B02\",\"C03\"]}]}}";
  auto in_text = [&text](const Text& value) {
    return value.data() >= text.data() && value.data() + value.size() <= text.data() + text.size();
  };
  RequestArena arena;
  for (bool lasts : {false, true}) {
    for (bool in_arena : {false, true}) {
      SCOPED_TRACE(std::string(lasts ? "lasting, " : "not lasting, ") +
                   (in_arena ? "in the arena" : "on the heap"));
      RequestArenaScope scope(in_arena ? &arena : nullptr);
      RequestReader reader;
      reader.SetTextLastsForRequest(lasts);
      Read read;
      ASSERT_TRUE(reader.Read(text.c_str(), &read.request, &read.parsed));
      ASSERT_EQ(read.request.episodes.size(), 2u);
      const bool views = lasts && in_arena;
      for (const DataRecord& episode : read.request.episodes) {
        for (ItemId id : {item::Id, item::SEX}) {
          ASSERT_TRUE(episode.HasItem(id));
          EXPECT_EQ(in_text(*episode.FindItem(id)), views);
        }
        for (const Text& code : *episode.FindList(item::Diagnosis)) {
          EXPECT_EQ(in_text(code), views);
        }
      }
      EXPECT_EQ(read.request.episodes[1].ItemText(item::SEX), "1");
      EXPECT_EQ(*read.request.episodes[1].FindList(item::Diagnosis), (StringList{"B02", "C03"}));
    }
  }
}

}  // namespace
}  // namespace tessel
