#include "renal/renal_processor.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/record_text.h"

#include "record/grouping_request.h"
#include "refdata/reference_data.h"
#include "support/table_fixture.h"

namespace tessel {
namespace {

using testing::LoadTables;
using testing::TableRows;

// A small renal design: on "HD" a base unit ("HOSP") picks by virus status, then access, then
// anything; elsewhere a catch-all. "PD" at a base unit is a renal error, "HF" selects a chapter
// U entry with another error code, and "TX" has no trigger rows at all.
TableRows RenalRows() {
  TableRows rows;
  rows.validation_lists = {
      "Age,45",         "Age,10",          "RenalMod,HD",     "RenalMod,PD",
      "RenalMod,HF",    "RenalMod,TX",     "RenalSite,HOSP",  "RenalSite,HOME",
      "RenalAccess,AVF", "RenalAccess,TLC", "RenalBBV,POS",    "RenalBBV,NEG",
      "RenalBBV,UNK",
  };
  rows.lists = {
      "Approach,Y761,1", "Site,Z942,1", "NRD_Hosp,HOSP,1", "NRD_Pos,POS,1", "NRD_Cath,TLC,1",
  };
  rows.rules = {
      "NRD_Any,True,Default,1,1,0,Default",
      "NRD_Hosp,DataItemInList,RenalSite,1,1,0,NRD_Hosp",
      "NRD_Pos,DataItemInList,RenalBBV,1,9,0,NRD_Pos",
      "NRD_Cath,DataItemInList,RenalAccess,1,1,0,NRD_Cath",
  };
  rows.triggers = {
      "Renal,RenalMod,HD,NRD_Pos,LD02A,,NRD_Hosp,",
      "Renal,RenalMod,HD,NRD_Cath,LD03A,,NRD_Hosp,",
      "Renal,RenalMod,HD,NRD_Any,LD01A,,NRD_Hosp,",
      "Renal,RenalMod,HD,NRD_Any,LD07A,,NRD_Any,",
      "Renal,RenalMod,PD,NRD_Hosp,UZ01Z,,NRD_Any,UZ14",
      "Renal,RenalMod,PD,NRD_Any,LD05A,,NRD_Any,",
      "Renal,RenalMod,HF,NRD_Any,UZ01Z,,NRD_Any,UZ01",
  };
  return rows;
}

// The renal rows without the "Renal" logic: the store loads, the method cannot bind.
TableRows RowsWithoutRenalLogic() {
  TableRows rows = RenalRows();
  rows.triggers = {"Other,RenalMod,HD,NRD_Any,LD01A,,NRD_Any,"};
  return rows;
}

using Items = std::vector<std::pair<std::string, std::string>>;

DataRecord MakeEpisode(const Items& items) {
  DataRecord episode;
  for (const auto& [name, text] : items) episode.SetItem(name, text);
  return episode;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ErrorsText(const DataRecord& record) { return testing::StoredErrorsText(record); }

// What the response shows of an episode in these tests: its success, its errors, its "HRG"
// (left out when absent) and its "RenalBBV" list (likewise).
std::string EpisodeText(const DataRecord& episode) {
  std::string out = std::string("{\"Success\":") + (episode.success ? "true" : "false") +
                    ",\"Errors\":" + ErrorsText(episode);
  if (const Text* hrg = episode.FindItem("HRG")) out += ",\"HRG\":" + Quoted(hrg->str());
  if (const StringList* bbv = episode.FindList("RenalBBV")) {
    out += ",\"RenalBBV\":[";
    for (std::size_t i = 0; i < bbv->size(); ++i) out += (i ? "," : "") + Quoted((*bbv)[i].str());
    out += "]";
  }
  return out + "}";
}

class RenalProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadTables(RenalRows(), &data_);
    ASSERT_TRUE(processor_.Prepare(&data_));
  }

  // Groups one spell made of `episodes`; returns Group's result.
  bool GroupSpell(std::vector<DataRecord> episodes) {
    request_.episodes.assign(std::make_move_iterator(episodes.begin()),
                             std::make_move_iterator(episodes.end()));
    return processor_.Group(&request_);
  }

  ReferenceData data_;
  RenalProcessor processor_;
  GroupingRequest request_;
};

TEST(RenalProcessorIdentityTest, FixedValues) {
  RenalProcessor processor;
  EXPECT_STREQ(processor.Name(), "NRD");
  EXPECT_STREQ(processor.Description(), "National Renal Dataset (NRD)");
  EXPECT_EQ(processor.MaxEpisodes(), 1);
  EXPECT_TRUE(processor.HideSpellOutput());
  // The field lists are filled by preparation only.
  EXPECT_TRUE(processor.InputEpisodeFields()->empty());
  EXPECT_TRUE(processor.OutputEpisodeFields()->empty());
}

TEST_F(RenalProcessorTest, FieldListsListEveryNameOnceAfterRepeatedPreparation) {
  ASSERT_TRUE(processor_.Prepare(&data_));
  const FieldList input = {"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "Age"};
  EXPECT_EQ(*processor_.InputEpisodeFields(), input);
  EXPECT_EQ(*processor_.OutputEpisodeFields(), FieldList{"HRG"});
  EXPECT_TRUE(processor_.InputSpellFields()->empty());
  EXPECT_TRUE(processor_.OutputSpellFields()->empty());
}

struct EpisodeCase {
  const char* title;
  Items items;
  const char* expected;
};

const EpisodeCase kEpisodeCases[] = {
    {"valid, no virus items: the three are added empty",
     {{"Age", "45"}, {"RenalMod", "HD"}, {"RenalSite", "HOSP"}},
     R"({"Success":true,"Errors":[],"HRG":"LD01A","RenalBBV":["","",""]})"},
    {"statuses gathered as HCV, HBV, HIV",
     {{"Age", "45"}, {"RenalMod", "HD"}, {"RenalSite", "HOSP"}, {"HBV", "NEG"}, {"HCV", "UNK"},
      {"HIV", "NEG"}},
     R"({"Success":true,"Errors":[],"HRG":"LD01A","RenalBBV":["UNK","NEG","NEG"]})"},
    {"lower-case status upper-cased before validation and selection",
     {{"Age", "45"}, {"RenalMod", "HD"}, {"RenalSite", "HOSP"}, {"HBV", "pos"}},
     R"({"Success":true,"Errors":[],"HRG":"LD02A","RenalBBV":["","POS",""]})"},
    {"access tested after the virus status",
     {{"Age", "45"}, {"RenalMod", "HD"}, {"RenalSite", "HOSP"}, {"RenalAccess", "TLC"}},
     R"({"Success":true,"Errors":[],"HRG":"LD03A","RenalBBV":["","",""]})"},
    {"group rule fails: the next group is used",
     {{"Age", "45"}, {"RenalMod", "HD"}, {"RenalSite", "HOME"}},
     R"({"Success":true,"Errors":[],"HRG":"LD07A","RenalBBV":["","",""]})"},
    {"renal error entry: exactly one error and UZ01Z",
     {{"Age", "45"}, {"RenalMod", "PD"}, {"RenalSite", "HOSP"}},
     R"({"Success":false,"Errors":[{"Field":"RenalMod","Value":"PD","Index":"","Message":13,)"
     R"("Section":0}],"HRG":"UZ01Z","RenalBBV":["","",""]})"},
    {"other chapter U entry changes nothing",
     {{"Age", "45"}, {"RenalMod", "HF"}, {"RenalSite", "HOSP"}},
     R"({"Success":true,"Errors":[],"RenalBBV":["","",""]})"},
    {"modality without trigger rows: no HRG",
     {{"Age", "45"}, {"RenalMod", "TX"}, {"RenalSite", "HOSP"}},
     R"({"Success":true,"Errors":[],"RenalBBV":["","",""]})"},
    {"invalid age: the selected HRG is not written, UZ01Z instead",
     {{"Age", "200"}, {"RenalMod", "HD"}, {"RenalSite", "HOSP"}},
     R"({"Success":false,"Errors":[{"Field":"Age","Value":"200","Index":"","Message":3,)"
     R"("Section":0}],"HRG":"UZ01Z","RenalBBV":["","",""]})"},
    {"validation error and renal error both reported, in that order",
     {{"Age", "200"}, {"RenalMod", "PD"}, {"RenalSite", "HOSP"}},
     R"({"Success":false,"Errors":[{"Field":"Age","Value":"200","Index":"","Message":3,)"
     R"("Section":0},{"Field":"RenalMod","Value":"PD","Index":"","Message":13,"Section":0}],)"
     R"("HRG":"UZ01Z","RenalBBV":["","",""]})"},
    {"absent modality: blank error and UZ01Z",
     {{"Age", "45"}, {"RenalSite", "HOSP"}},
     R"({"Success":false,"Errors":[{"Field":"RenalMod","Value":"","Index":"","Message":2,)"
     R"("Section":0}],"HRG":"UZ01Z","RenalBBV":["","",""]})"},
    {"nothing given: blank errors in definition order",
     {},
     R"({"Success":false,"Errors":[{"Field":"Age","Value":"","Index":"","Message":2,)"
     R"("Section":0},{"Field":"RenalMod","Value":"","Index":"","Message":2,"Section":0},)"
     R"({"Field":"RenalSite","Value":"","Index":"","Message":2,"Section":0}],)"
     R"("HRG":"UZ01Z","RenalBBV":["","",""]})"},
    {"invalid optional items: access and a virus status",
     {{"Age", "45"}, {"RenalMod", "HD"}, {"RenalSite", "HOSP"}, {"RenalAccess", "XX"},
      {"HIV", "maybe"}},
     R"({"Success":false,"Errors":[{"Field":"RenalAccess","Value":"XX","Index":"",)"
     R"("Message":3,"Section":0},{"Field":"HIV","Value":"MAYBE","Index":"","Message":3,)"
     R"("Section":0}],"HRG":"UZ01Z","RenalBBV":["","","MAYBE"]})"},
    {"a previous HRG is replaced",
     {{"Age", "45"}, {"RenalMod", "HD"}, {"RenalSite", "HOSP"}, {"HRG", "XXXXX"}},
     R"({"Success":true,"Errors":[],"HRG":"LD01A","RenalBBV":["","",""]})"},
};

TEST_F(RenalProcessorTest, OneEpisodeCases) {
  for (const EpisodeCase& c : kEpisodeCases) {
    SCOPED_TRACE(c.title);
    GroupingRequest request;
    request.episodes.push_back(MakeEpisode(c.items));
    ASSERT_TRUE(processor_.Group(&request));
    EXPECT_EQ(EpisodeText(request.episodes[0]), c.expected);
    EXPECT_EQ(request.spell.success, request.episodes[0].success);
    EXPECT_TRUE(request.spell.errors.empty());
  }
}

TEST_F(RenalProcessorTest, ItemsFilledInAndUpperCased) {
  ASSERT_TRUE(GroupSpell({MakeEpisode({{"Age", "45"},
                                       {"RenalMod", "HD"},
                                       {"RenalSite", "HOSP"},
                                       {"HBV", "pOs"},
                                       {"HCV", ""},
                                       {"HIV", "n\xC3\xA9g"}})}));
  const DataRecord& episode = request_.episodes[0];
  EXPECT_EQ(*episode.FindItem("HBV"), "POS");
  EXPECT_EQ(*episode.FindItem("HCV"), "");
  // Bytes outside ASCII pass through unchanged.
  EXPECT_EQ(*episode.FindItem("HIV"), "N\xC3\xA9G");
  EXPECT_EQ(*episode.FindItem("RenalAccess"), "");
  // Codes other than the virus statuses keep their case.
  request_.episodes[0] = MakeEpisode({{"Age", "45"}, {"RenalMod", "hd"}, {"RenalSite", "HOSP"}});
  ASSERT_TRUE(processor_.Group(&request_));
  EXPECT_EQ(*request_.episodes[0].FindItem("RenalMod"), "hd");
  EXPECT_EQ(*request_.episodes[0].FindItem("HRG"), "UZ01Z");
}

TEST_F(RenalProcessorTest, ExistingVirusListGetsTheThreeStatusesAtItsEnd) {
  DataRecord episode = MakeEpisode({{"Age", "45"},
                                    {"RenalMod", "HD"},
                                    {"RenalSite", "HOSP"},
                                    {"HCV", "NEG"},
                                    {"HBV", "UNK"}});
  episode.List("RenalBBV") = {"NEG"};
  ASSERT_TRUE(GroupSpell({std::move(episode)}));
  EXPECT_EQ(EpisodeText(request_.episodes[0]),
            R"({"Success":true,"Errors":[],"HRG":"LD01A","RenalBBV":["NEG","NEG","UNK",""]})");
}

TEST_F(RenalProcessorTest, NoEpisodesSucceedsWithoutSpellSuccess) {
  request_.spell.success = true;
  EXPECT_TRUE(GroupSpell({}));
  EXPECT_FALSE(request_.spell.success);
  EXPECT_TRUE(request_.spell.errors.empty());
}

TEST_F(RenalProcessorTest, SecondEpisodeFailingFailsOnlyItAndTheSpell) {
  ASSERT_TRUE(GroupSpell({
      MakeEpisode({{"Age", "45"}, {"RenalMod", "HD"}, {"RenalSite", "HOSP"}}),
      MakeEpisode({{"Age", "45"}, {"RenalMod", "HD"}, {"RenalSite", "MOON"}}),
  }));
  EXPECT_EQ(EpisodeText(request_.episodes[0]),
            R"({"Success":true,"Errors":[],"HRG":"LD01A","RenalBBV":["","",""]})");
  EXPECT_EQ(EpisodeText(request_.episodes[1]),
            R"({"Success":false,"Errors":[{"Field":"RenalSite","Value":"MOON","Index":"",)"
            R"("Message":3,"Section":0}],"HRG":"UZ01Z","RenalBBV":["","",""]})");
  EXPECT_FALSE(request_.spell.success);
  EXPECT_TRUE(request_.spell.errors.empty());
}

TEST_F(RenalProcessorTest, AllEpisodesGoodMakesTheSpellGood) {
  ASSERT_TRUE(GroupSpell({
      MakeEpisode({{"Age", "45"}, {"RenalMod", "HD"}, {"RenalSite", "HOME"}}),
      MakeEpisode({{"Age", "10"}, {"RenalMod", "TX"}, {"RenalSite", "HOSP"}}),
  }));
  EXPECT_TRUE(request_.spell.success);
  EXPECT_EQ(*request_.episodes[0].FindItem("HRG"), "LD07A");
  EXPECT_FALSE(request_.episodes[1].HasItem("HRG"));
}

TEST(RenalProcessorPrepareTest, UnpreparedMethodRefusesWithoutTouchingEpisodes) {
  RenalProcessor processor;
  GroupingRequest request;
  request.spell.success = true;
  request.episodes.push_back(MakeEpisode({{"RenalMod", "HD"}}));
  EXPECT_FALSE(processor.Group(&request));
  EXPECT_FALSE(request.spell.success);
  EXPECT_EQ(ErrorsText(request.spell),
            R"([{"Field":"PLUGIN","Value":"Renal Processor has not been initalised",)"
            R"("Index":"","Message":1,"Section":0}])");
  const DataRecord& episode = request.episodes[0];
  EXPECT_EQ(EpisodeText(episode), R"({"Success":false,"Errors":[]})");
  EXPECT_EQ(episode.items.size(), 1u);
}

// The renal rows without the "Site" code list: the method fails before it binds its table.
TableRows RowsWithoutSiteList() {
  TableRows rows = RenalRows();
  rows.lists = {"Approach,Y761,1", "NRD_Hosp,HOSP,1", "NRD_Pos,POS,1", "NRD_Cath,TLC,1"};
  return rows;
}

TEST(RenalProcessorPrepareTest, EveryPreparationStartsFromNothing) {
  const Items good = {{"Age", "45"}, {"RenalMod", "HD"}, {"RenalSite", "HOSP"}};
  const std::pair<const char*, TableRows> failing[] = {
      {"without the Renal logic", RowsWithoutRenalLogic()},
      {"without the Site code list", RowsWithoutSiteList()},
  };
  for (const auto& [title, bad_rows] : failing) {
    SCOPED_TRACE(title);
    ReferenceData data;
    RenalProcessor processor;
    LoadTables(RenalRows(), &data);
    ASSERT_TRUE(processor.Prepare(&data));
    const FieldList input = *processor.InputEpisodeFields();

    // The store is loaded again with rows the method cannot prepare from: it must not keep
    // the old binding into the reloaded store, and it refuses to group, keeping the field
    // lists of the last good preparation.
    LoadTables(bad_rows, &data);
    EXPECT_FALSE(processor.Prepare(&data));
    {
      GroupingRequest request;
      request.episodes.push_back(MakeEpisode(good));
      EXPECT_FALSE(processor.Group(&request));
      ASSERT_EQ(request.spell.errors.size(), 1u);
      EXPECT_EQ(request.spell.errors[0].value, "Renal Processor has not been initalised");
      EXPECT_EQ(EpisodeText(request.episodes[0]), R"({"Success":false,"Errors":[]})");
    }
    EXPECT_EQ(*processor.InputEpisodeFields(), input);
    EXPECT_EQ(*processor.OutputEpisodeFields(), FieldList{"HRG"});

    LoadTables(RenalRows(), &data);
    ASSERT_TRUE(processor.Prepare(&data));
    GroupingRequest request;
    request.episodes.push_back(MakeEpisode(good));
    ASSERT_TRUE(processor.Group(&request));
    EXPECT_EQ(EpisodeText(request.episodes[0]),
              R"({"Success":true,"Errors":[],"HRG":"LD01A","RenalBBV":["","",""]})");
    EXPECT_EQ(*processor.InputEpisodeFields(), input);
  }
}

TEST(RenalProcessorPrepareTest, FailsWithoutWhatItBinds) {
  struct Case {
    const char* title;
    TableRows rows;
  };
  TableRows no_approach = RenalRows();
  no_approach.lists = {"Site,Z942,1", "NRD_Hosp,HOSP,1", "NRD_Pos,POS,1", "NRD_Cath,TLC,1"};
  TableRows no_field = RenalRows();
  no_field.triggers = {"Renal,RenalSite,HOSP,NRD_Any,LD01A,,NRD_Any,"};
  const Case cases[] = {
      {"no Site code list", RowsWithoutSiteList()},
      {"no Approach code list", no_approach},
      {"no Renal logic", RowsWithoutRenalLogic()},
      {"Renal logic without the RenalMod field", no_field},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ReferenceData data;
    LoadTables(c.rows, &data);
    RenalProcessor processor;
    EXPECT_FALSE(processor.Prepare(&data));
    EXPECT_TRUE(processor.InputEpisodeFields()->empty());
    GroupingRequest request;
    request.episodes.push_back(DataRecord());
    EXPECT_FALSE(processor.Group(&request));
    EXPECT_EQ(request.spell.errors.size(), 1u);
  }
  RenalProcessor processor;
  EXPECT_FALSE(processor.Prepare(nullptr));
}

TEST(RenalProcessorPrepareTest, MissingValidationListLeavesThatFieldUnchecked) {
  TableRows rows = RenalRows();
  rows.validation_lists = {"RenalMod,HD", "RenalSite,HOSP"};
  ReferenceData data;
  LoadTables(rows, &data);
  RenalProcessor processor;
  ASSERT_TRUE(processor.Prepare(&data));
  GroupingRequest request;
  request.episodes.push_back(
      MakeEpisode({{"Age", "999"}, {"RenalMod", "HD"}, {"RenalSite", "HOSP"}, {"HBV", "ANY"}}));
  ASSERT_TRUE(processor.Group(&request));
  EXPECT_EQ(EpisodeText(request.episodes[0]),
            R"({"Success":true,"Errors":[],"HRG":"LD01A","RenalBBV":["","ANY",""]})");
}

}  // namespace
}  // namespace tessel
