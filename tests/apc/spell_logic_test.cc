#include "apc/spell_logic.h"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "step_store.h"

namespace tessel {
namespace {

using testing::StepStore;

// The request's episodes as 1-based numbers, 0 for an entry without an origin.
std::vector<int> OriginNumbers(const GroupingRequest& request, const ProcedureOrigins& origins) {
  std::vector<int> numbers;
  for (const DataRecord* origin : origins) {
    int number = 0;
    for (std::size_t e = 0; e < request.episodes.size(); ++e) {
      if (origin == &request.episodes[e]) number = static_cast<int>(e) + 1;
    }
    numbers.push_back(number);
  }
  return numbers;
}

TEST(MergeSpellProcedures, RunsOfBlanksBecomeOneAndEpisodesAreSeparated) {
  GroupingRequest request;
  request.episodes.resize(3);
  request.episodes[0].List("Procedure") = {"A", "", "B"};
  request.episodes[1].List("Procedure") = {"", "", "C"};
  request.episodes[2].List("Procedure") = {"D", ""};
  request.episodes[0].List("ProcedureOld") = {"A", "X+Y", "B"};
  request.episodes[2].List("ProcedureOld") = {"D", "E"};
  ProcedureOrigins origins;
  MergeSpellProcedures(request, &origins);
  EXPECT_EQ(*request.spell.FindList("Procedure"),
            (StringList{"A", "", "B", "|", "", "C", "|", "D"}));
  EXPECT_EQ(OriginNumbers(request, origins), (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 3}));
  EXPECT_EQ(*request.spell.FindList("ProcedureOld"),
            (StringList{"A", "X+Y", "B", "D", "E"}));
}

TEST(MergeSpellProcedures, EpisodesWithoutProcedures) {
  GroupingRequest request;
  request.episodes.resize(3);
  request.episodes[1].List("Procedure") = {"", ""};
  request.episodes[2].List("Procedure") = {"C"};
  ProcedureOrigins origins;
  MergeSpellProcedures(request, &origins);
  EXPECT_EQ(*request.spell.FindList("Procedure"), (StringList{"|", "|", "C"}));
  EXPECT_EQ(OriginNumbers(request, origins), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(request.spell.FindList("ProcedureOld")->empty());
  EXPECT_FALSE(request.episodes[0].HasList("Procedure"));  // episodes are only read
}

TEST(MergeSpellProcedures, EntriesAlreadyOnTheSpellHaveNoOrigin) {
  GroupingRequest request;
  request.spell.List("Procedure") = {"S1"};
  request.episodes.resize(1);
  request.episodes[0].List("Procedure") = {"A"};
  ProcedureOrigins origins;
  MergeSpellProcedures(request, &origins);
  EXPECT_EQ(*request.spell.FindList("Procedure"), (StringList{"S1", "A"}));
  EXPECT_EQ(OriginNumbers(request, origins), (std::vector<int>{0, 1}));
}

// Hierarchies: procedures P2 (value 2), P3 and P3b (value 3); diagnoses D0 (0), D5 and D5b
// (5), D7 (7); PNCO codes N1 and N2.
class SpellLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.ListValue("ProcHier", "P2", 2)
        .ListValue("ProcHier", "P3", 3)
        .ListValue("ProcHier", "P3b", 3)
        .ListValue("DiagHier", "D0", 0)
        .ListValue("DiagHier", "D5", 5)
        .ListValue("DiagHier", "D5b", 5)
        .ListValue("DiagHier", "D7", 7)
        .ListValue("DiagHier", "DX", -1)
        .ListValue("PNCO", "N1", 1)
        .ListValue("PNCO", "N2", 1);
    ASSERT_TRUE(logic_.Prepare(store_.data()));
  }

  // Episodes in the state the episode flow leaves them: "SpellReportFlag" "0".
  void AddEpisode(StringList diagnoses, StringList procedures = {}) {
    DataRecord& episode = request_.episodes.emplace_back();
    episode.SetItem("SpellReportFlag", "0");
    episode.List("Diagnosis") = std::move(diagnoses);
    episode.List("Procedure") = std::move(procedures);
  }

  void Group() {
    ProcedureOrigins origins;
    MergeSpellProcedures(request_, &origins);
    EXPECT_TRUE(logic_.Run(request_, origins));
  }

  // The 1-based numbers of the episodes flagged as representing the spell.
  std::vector<int> Flagged() const {
    std::vector<int> flagged;
    for (std::size_t e = 0; e < request_.episodes.size(); ++e) {
      if (request_.episodes[e].ItemText("SpellReportFlag") == "1") {
        flagged.push_back(static_cast<int>(e) + 1);
      }
    }
    return flagged;
  }

  const StringList& SpellDiagnoses() const { return *request_.spell.FindList("Diagnosis"); }

  StepStore store_;
  SpellLogic logic_;
  GroupingRequest request_;
};

TEST_F(SpellLogicTest, ProcedureValueOfTwoDoesNotDecide) {
  AddEpisode({"A1"});
  AddEpisode({"B1"}, {"P2"});
  Group();
  EXPECT_EQ(Flagged(), (std::vector<int>{1}));
  EXPECT_EQ(request_.spell.ItemText("PDiag"), "A1");
  EXPECT_EQ(SpellDiagnoses(), (StringList{"A1", "B1"}));
}

TEST_F(SpellLogicTest, ProcedureAboveTwoBeatsTheDiagnoses) {
  AddEpisode({"D7"});
  AddEpisode({"A1", "A2"}, {"X", "P3"});
  AddEpisode({"B1"}, {"P3b"});  // equal value later: the earlier one stays
  Group();
  EXPECT_EQ(Flagged(), (std::vector<int>{2}));
  EXPECT_EQ(SpellDiagnoses(), (StringList{"A1", "A2", "D7", "B1"}));
  EXPECT_EQ(request_.spell.ItemText("PDiag"), "A1");
  EXPECT_EQ(request_.spell.ItemText("SDiag"), "A2");
}

TEST_F(SpellLogicTest, ProcedureWithoutAnOriginDoesNotDecide) {
  // A procedure the request put on the spell itself came from no episode, so it cannot make
  // one dominant, however high it ranks; the diagnoses decide.
  request_.spell.List("Procedure") = {"P3"};
  AddEpisode({"A1"});
  AddEpisode({"D5"}, {"P2"});
  Group();
  EXPECT_EQ(Flagged(), (std::vector<int>{2}));
  EXPECT_EQ(SpellDiagnoses(), (StringList{"D5", "A1"}));
}

TEST_F(SpellLogicTest, DominantByProcedureWithoutDiagnoses) {
  // The dominant episode has no diagnoses of its own: the spell's list keeps episode order
  // and no "PDiag" or "SDiag" is added.
  AddEpisode({"A1", "A2"});
  AddEpisode({}, {"P3"});
  Group();
  EXPECT_EQ(Flagged(), (std::vector<int>{2}));
  EXPECT_EQ(SpellDiagnoses(), (StringList{"A1", "A2"}));
  EXPECT_FALSE(request_.spell.HasItem("PDiag"));
  EXPECT_FALSE(request_.spell.HasItem("SDiag"));
}

TEST_F(SpellLogicTest, TraumaOnTheFirstEpisodeBeatsEverything) {
  AddEpisode({"A1"});
  request_.episodes[0].SetItem("TraumaHRG", "VA01");
  AddEpisode({"D7"}, {"P3"});
  Group();
  EXPECT_EQ(Flagged(), (std::vector<int>{1}));
  EXPECT_EQ(SpellDiagnoses(), (StringList{"A1", "D7"}));
}

TEST_F(SpellLogicTest, EmptyTraumaHrgDoesNotCount) {
  AddEpisode({"A1"});
  request_.episodes[0].SetItem("TraumaHRG", "");
  AddEpisode({"D0"});
  Group();
  EXPECT_EQ(Flagged(), (std::vector<int>{2}));
}

TEST_F(SpellLogicTest, HighestDiagnosisHierarchyLeadsTheDiagnoses) {
  AddEpisode({"D5", "A1"});
  AddEpisode({"B1"});
  AddEpisode({"D7", "C1", "C2"});
  Group();
  EXPECT_EQ(Flagged(), (std::vector<int>{3}));
  EXPECT_EQ(SpellDiagnoses(), (StringList{"D7", "C1", "C2", "D5", "A1", "B1"}));
  EXPECT_EQ(request_.spell.ItemText("PDiag"), "D7");
  EXPECT_EQ(request_.spell.ItemText("SDiag"), "C1");
  for (std::size_t e = 0; e < 2; ++e) {
    EXPECT_EQ(request_.episodes[e].ItemText("SpellReportFlag"), "0");
  }
}

TEST_F(SpellLogicTest, DiagnosisHierarchyTiesAndValues) {
  struct Case {
    const char* what;
    std::vector<StringList> episodes;
    int dominant;
    StringList diagnoses;
  };
  const Case cases[] = {
      {"equal values: the earliest", {{"D5"}, {"D5b"}}, 1, {"D5", "D5b"}},
      {"value 0 beats no value", {{"A1"}, {"D0"}}, 2, {"D0", "A1"}},
      {"value -1 counts as none", {{"A1"}, {"DX"}}, 1, {"A1", "DX"}},
      {"no value anywhere: the first", {{"A1"}, {"B1"}}, 1, {"A1", "B1"}},
      {"only the primary is ranked", {{"A1", "D7"}, {"D5"}}, 2, {"D5", "A1", "D7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupingRequest request;
    for (const StringList& diagnoses : c.episodes) {
      request.episodes.emplace_back().List("Diagnosis") = diagnoses;
    }
    ProcedureOrigins origins;
    MergeSpellProcedures(request, &origins);
    EXPECT_TRUE(logic_.Run(request, origins));
    for (std::size_t e = 0; e < request.episodes.size(); ++e) {
      EXPECT_EQ(request.episodes[e].HasItem("SpellReportFlag"),
                static_cast<int>(e) + 1 == c.dominant);
    }
    EXPECT_EQ(*request.spell.FindList("Diagnosis"), c.diagnoses);
  }
}

TEST_F(SpellLogicTest, RepeatsOfThePrimaryAreBlanked) {
  AddEpisode({"A1", "B2"});
  AddEpisode({"C3", "A1", "A1"});
  Group();
  EXPECT_EQ(SpellDiagnoses(), (StringList{"A1", "B2", "C3", "", ""}));
}

TEST_F(SpellLogicTest, PncoCodesAreBlankedWhenSomeEpisodeHasNone) {
  struct Case {
    const char* what;
    std::vector<StringList> episodes;
    StringList diagnoses;
  };
  const Case cases[] = {
      {"every episode has a PNCO code", {{"N1", "A1"}, {"B1", "N2"}}, {"N1", "A1", "B1", "N2"}},
      {"one episode without a PNCO code", {{"N1", "A1"}, {"B1"}}, {"", "A1", "B1"}},
      {"one episode without diagnoses", {{"N1", "N2"}, {}}, {"", ""}},
      {"a repeated primary is blanked with the flag clear", {{"N1", "A1"}, {"B1", "N1"}},
       {"N1", "A1", "B1", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupingRequest request;
    for (const StringList& diagnoses : c.episodes) {
      request.episodes.emplace_back().List("Diagnosis") = diagnoses;
    }
    ProcedureOrigins origins;
    MergeSpellProcedures(request, &origins);
    EXPECT_TRUE(logic_.Run(request, origins));
    EXPECT_EQ(*request.spell.FindList("Diagnosis"), c.diagnoses);
  }
}

TEST_F(SpellLogicTest, NoDiagnosesAnywhereLeaveOneBlankEntry) {
  AddEpisode({});
  AddEpisode({});
  Group();
  EXPECT_EQ(SpellDiagnoses(), (StringList{""}));
  EXPECT_FALSE(request_.spell.HasItem("PDiag"));
  EXPECT_FALSE(request_.spell.HasItem("SDiag"));
}

TEST_F(SpellLogicTest, BlankEntryForAnEarlyEpisodeWithoutDiagnoses) {
  AddEpisode({});
  AddEpisode({"D5"});
  Group();
  EXPECT_EQ(Flagged(), (std::vector<int>{2}));
  EXPECT_EQ(SpellDiagnoses(), (StringList{"D5", ""}));
  EXPECT_EQ(request_.spell.ItemText("PDiag"), "D5");
}

TEST_F(SpellLogicTest, ItemsFromTheFirstTheDominantAndTheLastEpisode) {
  AddEpisode({"A1"});
  AddEpisode({"D7", "B1"});
  AddEpisode({"C1"});
  DataRecord& first = request_.episodes[0];
  first.SetItem("ADMIMETH", "21");
  first.SetItem("ADMISORC", "19");
  first.SetItem("CLASSPAT", "2");
  first.SetItem("Age", "40");
  first.SetItem("DISMETH", "9");
  DataRecord& dominant = request_.episodes[1];
  dominant.SetItem("Age", "41");
  dominant.SetItem("SEX", "2");
  dominant.SetItem("CLASSPAT", "1");
  dominant.SetItem("MAINSPEF", "300");
  dominant.SetItem("TRETSPEF", "301");
  dominant.SetItem("ADMIMETH", "11");
  DataRecord& last = request_.episodes[2];
  last.SetItem("DISMETH", "1");
  last.SetItem("DISDEST", "19");
  request_.spell.SetItem("PDiag", "Z99");  // added, so an existing value stays
  request_.spell.SetItem("SEX", "1");      // copied, so it is replaced
  Group();

  const struct {
    const char* name;
    const char* value;
  } expected[] = {
      {"ADMIMETH", "21"}, {"ADMISORC", "19"}, {"PSSCLASSPAT", "2"}, {"PSSAge", "40"},
      {"Age", "41"},      {"SEX", "2"},       {"CLASSPAT", "1"},    {"MAINSPEF", "300"},
      {"TRETSPEF", "301"}, {"NEOCARE", ""},   {"PDiag", "Z99"},     {"SDiag", "B1"},
      {"DISMETH", "1"},   {"DISDEST", "19"},
  };
  for (const auto& item : expected) {
    SCOPED_TRACE(item.name);
    ASSERT_TRUE(request_.spell.HasItem(item.name));
    EXPECT_EQ(request_.spell.ItemText(item.name), item.value);
  }
}

TEST_F(SpellLogicTest, DurationsAreSummedIn64Bits) {
  AddEpisode({"A1"});
  AddEpisode({"B1"});
  AddEpisode({"C1"});
  const char* const epi_dur[] = {"2147483647", "2147483647", "x"};
  const char* const received[] = {" 3", "4 days", "-1"};
  const char* const critical[] = {"1", "", "2"};
  for (std::size_t e = 0; e < 3; ++e) {
    request_.episodes[e].SetItem("EpiDur", epi_dur[e]);
    request_.episodes[e].SetItem("EpiDurValue", received[e]);
    request_.episodes[e].SetItem("CRITICALCAREDAYS", critical[e]);
  }
  Group();
  EXPECT_EQ(request_.spell.ItemText("EpiDur"), "4294967294");
  EXPECT_EQ(request_.spell.ItemText("SpellReportingEpiDur"), "4294967294");
  EXPECT_EQ(request_.spell.ItemText("SpellEpiDurValue"), "6");
  EXPECT_EQ(request_.spell.ItemText("CRITICALCAREDAYS"), "3");
}

TEST_F(SpellLogicTest, ReportingDurationOfAZeroDaySpell) {
  struct Case {
    const char* classpat;  // of the dominant episode; nullptr: absent
    const char* epi_dur;
    const char* reporting;
  };
  const Case cases[] = {
      {"1", "0", "1"}, {"2", "0", "0"}, {nullptr, "0", "0"}, {"1", "3", "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classpat ? c.classpat : "absent");
    GroupingRequest request;
    for (int e = 0; e < 2; ++e) {
      DataRecord& episode = request.episodes.emplace_back();
      episode.SetItem("EpiDur", c.epi_dur);
      if (c.classpat) episode.SetItem("CLASSPAT", c.classpat);
    }
    ProcedureOrigins origins;
    MergeSpellProcedures(request, &origins);
    EXPECT_TRUE(logic_.Run(request, origins));
    EXPECT_EQ(request.spell.ItemText("SpellReportingEpiDur"), c.reporting);
    EXPECT_EQ(request.spell.ItemText("EpiDur"), std::to_string(2 * std::stoi(c.epi_dur)));
  }
}

TEST_F(SpellLogicTest, UnbundledHrgsAreCollectedInEpisodeOrder) {
  AddEpisode({"A1"});
  AddEpisode({"D7"});
  AddEpisode({"C1"});
  request_.episodes[0].List("UnbundledHRG") = {"XD01Z", "SD01A*5"};
  request_.episodes[2].List("UnbundledHRG") = {"XD01Z"};
  Group();
  EXPECT_EQ(*request_.spell.FindList("UnbundledHRG"),
            (StringList{"XD01Z", "SD01A*5", "XD01Z"}));
}

TEST_F(SpellLogicTest, NoUnbundledHrgsStillGiveAnEmptyList) {
  AddEpisode({"A1"});
  AddEpisode({"B1"});
  Group();
  ASSERT_TRUE(request_.spell.HasList("UnbundledHRG"));
  EXPECT_TRUE(request_.spell.FindList("UnbundledHRG")->empty());
}

TEST_F(SpellLogicTest, ZeroEpisodeSpell) {
  ProcedureOrigins origins;
  MergeSpellProcedures(request_, &origins);
  EXPECT_FALSE(logic_.Run(request_, origins));
  ASSERT_EQ(request_.spell.errors.size(), 1u);
  const ErrorRecord& error = request_.spell.errors[0];
  EXPECT_EQ(error.field, "SPELL");
  EXPECT_EQ(error.value, "Zero episode spell");
  EXPECT_EQ(error.index, "");
  EXPECT_EQ(error.message, kMsgFreeText);
  EXPECT_EQ(error.section, kSectionEpisode);
  EXPECT_TRUE(request_.spell.items.empty());
  EXPECT_FALSE(request_.spell.HasList("Diagnosis"));
  EXPECT_FALSE(request_.spell.HasList("UnbundledHRG"));
}

TEST(SpellLogicPrepare, NeedsAllThreeLists) {
  const char* const names[] = {"ProcHier", "DiagHier", "PNCO"};
  for (int missing = 0; missing < 3; ++missing) {
    SCOPED_TRACE(names[missing]);
    StepStore store;
    for (int i = 0; i < 3; ++i) {
      if (i != missing) store.EmptyList(names[i]);
    }
    SpellLogic logic;
    EXPECT_FALSE(logic.Prepare(store.data()));
    EXPECT_FALSE(logic.IsPrepared());
    GroupingRequest request;
    request.episodes.emplace_back().List("Diagnosis") = {"A1"};
    EXPECT_FALSE(logic.Run(request, ProcedureOrigins{}));
    EXPECT_TRUE(request.spell.items.empty());
    EXPECT_TRUE(request.spell.lists.empty());
    EXPECT_FALSE(request.episodes[0].HasItem("SpellReportFlag"));
  }
}

}  // namespace
}  // namespace tessel
