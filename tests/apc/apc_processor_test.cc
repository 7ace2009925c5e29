#include "apc/apc_processor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apc_test_util.h"

namespace tessel {
namespace {

using testing::CompleteAPCRows;
using testing::ErrorsText;
using testing::ItemsText;
using testing::ListText;
using testing::LoadTables;
using testing::RemoveRows;
using testing::TableRows;
using testing::ValidEpisode;

const FieldList kInputEpisodeFields = {
    "PROCODET", "Age",     "SEX",      "CLASSPAT",  "ADMISORC",         "ADMIMETH",
    "DISDEST",  "DISMETH", "EpiDur",   "MAINSPEF",  "NEOCARE",          "TRETSPEF",
    "Diagnosis", "Procedure", "CRITICALCAREDAYS", "REHABILITATIONDAYS", "SPCDAYS"};
const FieldList kOutputSpellFields = {"HRG",  "GroupingMethodFlag", "DGVP", "PDiag",
                                      "SDiag", "EpiCount", "EpiDur", "CRITICALCAREDAYS",
                                      "PBC",  "UnbundledHRG", "SpellSSC", "BP"};
const FieldList kOutputEpisodeFields = {"HRG", "GroupingMethodFlag", "DGVP", "PBC", "EpiDur",
                                        "SpellReportFlag", "UnbundledHRG", "SSC"};

constexpr char kHrgAndFlag[] = R"({"HRG":"UZ01Z","GroupingMethodFlag":"U"})";

std::string HrgText(const DataRecord& record) {
  return ItemsText(record, {"HRG", "GroupingMethodFlag"});
}

// A processor prepared over its own store.
class Prepared {
 public:
  explicit Prepared(const TableRows& rows = CompleteAPCRows()) {
    LoadTables(rows, &data_);
    prepared_ = processor_.Prepare(&data_);
  }
  APCProcessor& processor() { return processor_; }
  bool prepared() const { return prepared_; }

  // Groups a spell "S1" of valid episodes "1", "2", ... after `change` edits them.
  template <typename Change>
  void Group(GroupingRequest* request, std::size_t count, Change change) {
    request->spell.SetItem("Id", "S1");
    for (std::size_t i = 0; i < count; ++i) {
      request->episodes.push_back(ValidEpisode(std::to_string(i + 1)));
    }
    for (std::size_t i = 0; i < count; ++i) change(i, request->episodes[i]);
    EXPECT_TRUE(processor_.Group(request));
  }
  void Group(GroupingRequest* request, std::size_t count) {
    Group(request, count, [](std::size_t, DataRecord&) {});
  }

 private:
  ReferenceData data_;
  APCProcessor processor_;
  bool prepared_ = false;
};

TEST(APCProcessorTest, DescribesItself) {
  APCProcessor apc;
  EXPECT_STREQ(apc.Name(), "APC");
  EXPECT_STREQ(apc.Description(), "Admitted Patient Care (APC)");
  EXPECT_EQ(apc.MaxEpisodes(), 87);
  EXPECT_FALSE(apc.HideSpellOutput());
  EXPECT_TRUE(apc.InputEpisodeFields()->empty());
}

TEST(APCProcessorTest, PrepareFillsTheFieldListsOnce) {
  ReferenceData data;
  LoadTables(CompleteAPCRows(), &data);
  APCProcessor apc;
  ASSERT_TRUE(apc.Prepare(&data));
  ASSERT_TRUE(apc.Prepare(&data));
  EXPECT_EQ(*apc.InputEpisodeFields(), kInputEpisodeFields);
  EXPECT_EQ(*apc.OutputSpellFields(), kOutputSpellFields);
  EXPECT_EQ(*apc.OutputEpisodeFields(), kOutputEpisodeFields);
  EXPECT_TRUE(apc.InputSpellFields()->empty());
}

TEST(APCProcessorTest, PrepareFailsWhenABoundNameIsMissing) {
  struct Missing {
    std::vector<std::string> TableRows::*table;
    const char* prefix;
    bool prepares;
  };
  const Missing cases[] = {
      {&TableRows::lists, "Approach,", false},   {&TableRows::lists, "Site,", false},
      {&TableRows::triggers, "Uassess,", false}, {&TableRows::triggers, "UChem1,", false},
      {&TableRows::triggers, "UChem2,", false},  {&TableRows::triggers, "UDrugs,", false},
      {&TableRows::triggers, "URad,", false},    {&TableRows::triggers, "URadiot1,", false},
      {&TableRows::triggers, "URadiot2,", false}, {&TableRows::triggers, "Urehab,", false},
      {&TableRows::triggers, "URenal,", false},  {&TableRows::triggers, "USPC1,", false},
      {&TableRows::triggers, "USPC3,", false},   {&TableRows::triggers, "Core7,", false},
      {&TableRows::triggers, "Core3,", false},   {&TableRows::triggers, "Core4,ICD,", false},
      {&TableRows::triggers, "Core4,OPCS,", false}, {&TableRows::lists, "MTPH,", false},
      {&TableRows::triggers, "Core1,OPCS,", false}, {&TableRows::lists, "ProcHier,", false},
      {&TableRows::triggers, "Core5,", false},   {&TableRows::triggers, "Core1,ICD,", false},
      {&TableRows::triggers, "PBC1,", false},    {&TableRows::lists, "DiagHier,", false},
      {&TableRows::lists, "PNCO,", false},       {&TableRows::triggers, "ABP1,", false},
      // Without the specialty table the unbundled step only skips that check.
      {&TableRows::triggers, "UNPCC,", true},
  };
  ReferenceData complete;
  LoadTables(CompleteAPCRows(), &complete);
  for (const Missing& c : cases) {
    SCOPED_TRACE(c.prefix);
    TableRows rows = CompleteAPCRows();
    RemoveRows(&(rows.*c.table), c.prefix);
    ReferenceData lacking;
    LoadTables(rows, &lacking);

    APCProcessor fresh;
    EXPECT_EQ(fresh.Prepare(&lacking), c.prepares);
    EXPECT_EQ(fresh.OutputEpisodeFields()->empty(), !c.prepares);

    // A failed preparation keeps the lists an earlier one filled.
    APCProcessor again;
    ASSERT_TRUE(again.Prepare(&complete));
    EXPECT_EQ(again.Prepare(&lacking), c.prepares);
    EXPECT_EQ(*again.InputEpisodeFields(), kInputEpisodeFields);
    EXPECT_EQ(*again.OutputSpellFields(), kOutputSpellFields);
  }
}

TEST(APCProcessorTest, AFailedPrepareLeavesTheLaterStepsUnprepared) {
  TableRows rows = CompleteAPCRows();
  RemoveRows(&rows.triggers, "USPC3,");  // the step after the unbundled tables
  Prepared partly(rows);
  EXPECT_FALSE(partly.prepared());
  GroupingRequest request;
  partly.Group(&request, 1);
  const DataRecord& episode = request.episodes[0];
  // The checks and the unbundled step ran; no HRG step did, so nothing was found.
  EXPECT_TRUE(episode.success);
  EXPECT_EQ(HrgText(episode), kHrgAndFlag);
  EXPECT_EQ(ItemsText(episode, {"DiagHRG", "PBC"}), "{}");
  EXPECT_EQ(ErrorsText(episode), "[]");

  // A complete preparation afterwards groups again.
  ReferenceData complete;
  LoadTables(CompleteAPCRows(), &complete);
  ASSERT_TRUE(partly.processor().Prepare(&complete));
  GroupingRequest again;
  partly.Group(&again, 1);
  EXPECT_EQ(ItemsText(again.episodes[0], {"HRG", "GroupingMethodFlag", "PBC"}),
            R"({"HRG":"EB10C","GroupingMethodFlag":"D","PBC":"PBC10A"})");
}

TEST(APCProcessorTest, AnUnpreparedProcessorStillGroupsEveryEpisodeAsUngroupable) {
  ReferenceData complete;
  LoadTables(CompleteAPCRows(), &complete);
  APCProcessor never;
  APCProcessor discarded;
  ASSERT_TRUE(discarded.Prepare(&complete));
  EXPECT_FALSE(discarded.Prepare(nullptr));
  for (APCProcessor* apc : {&never, &discarded}) {
    GroupingRequest request;
    request.spell.SetItem("Id", "S1");
    request.episodes.push_back(ValidEpisode("1"));
    EXPECT_TRUE(apc->Group(&request));
    const DataRecord& episode = request.episodes[0];
    EXPECT_FALSE(episode.success);
    EXPECT_EQ(HrgText(episode), kHrgAndFlag);
    EXPECT_EQ(ErrorsText(episode), "[]");
    EXPECT_FALSE(request.spell.success);
    EXPECT_EQ(request.spell_output, &episode);
  }
}

TEST(APCProcessorTest, AnUnpreparedOneEpisodeSpellCopiesAbsentItemsAsEmpty) {
  APCProcessor never;
  GroupingRequest request;
  request.spell.SetItem("Id", "S1");
  request.episodes.emplace_back();
  request.episodes[0].SetItem("Id", "1");
  EXPECT_TRUE(never.Group(&request));
  const DataRecord& episode = request.episodes[0];
  // Without validators nothing creates the required items; the spell copies do.
  EXPECT_EQ(ItemsText(episode, {"CLASSPAT", "Age", "EpiDur", "EpiDurValue", "ReportingEpiDur",
                                "PSSCLASSPAT", "PSSAge", "SpellReportingEpiDur",
                                "SpellEpiDurValue", "AgeType", "AdmiType", "AdmiTypeNE"}),
            R"({"CLASSPAT":"","Age":"","EpiDur":"0","EpiDurValue":"","ReportingEpiDur":"0",)"
            R"("PSSCLASSPAT":"","PSSAge":"","SpellReportingEpiDur":"0","SpellEpiDurValue":""})");
}

TEST(APCProcessorTest, GroupsAnEpisodeThroughEveryStep) {
  Prepared apc;
  ASSERT_TRUE(apc.prepared());
  GroupingRequest request;
  apc.Group(&request, 1, [](std::size_t, DataRecord& e) {
    e.SetItem("EpiDur", "5");
    e.SetItem("CRITICALCAREDAYS", "1");
    e.List("Procedure") = {"k401", "Z942", "x352"};
  });
  const DataRecord& episode = request.episodes[0];
  EXPECT_EQ(ErrorsText(episode), "[]");
  EXPECT_TRUE(episode.success);
  EXPECT_EQ(ItemsText(episode, {"HRG", "GroupingMethodFlag", "DGVP", "PBC", "ProcHRG", "DiagHRG",
                                "EpiDurValue", "EpiDur", "ReportingEpiDur"}),
            R"({"HRG":"ED28C","GroupingMethodFlag":"P","DGVP":"K401","PBC":"PBC10A",)"
            R"("ProcHRG":"ED28C","DiagHRG":"EB10C","EpiDurValue":"5","EpiDur":"4",)"
            R"("ReportingEpiDur":"4"})");
  // The unbundled chemotherapy code is blanked; the codes as received are kept apart.
  EXPECT_EQ(ListText(episode, "Procedure"), R"(["K401","Z942",""])");
  EXPECT_EQ(ListText(episode, "ProcedureOld"), R"(["K401","Z942","X352"])");
  EXPECT_EQ(ListText(episode, "UnbundledHRG"), R"(["SB12Z"])");
  EXPECT_EQ(ListText(episode, "EpiDurArray"), R"(["4","1","","0"])");
  EXPECT_EQ(ListText(episode, "DiagnosisCC"), R"(["I219"])");
}

TEST(APCProcessorTest, AProcedureOldGivenInTheRequestIsKept) {
  Prepared apc;
  GroupingRequest request;
  apc.Group(&request, 1, [](std::size_t, DataRecord& e) {
    e.List("Procedure") = {"K401"};
    e.List("ProcedureOld") = {"GIVEN"};
  });
  EXPECT_EQ(ListText(request.episodes[0], "ProcedureOld"), R"(["GIVEN"])");
}

TEST(APCProcessorTest, AnyErrorMakesAnEpisodeUngroupable) {
  struct Case {
    const char* name;
    void (*change)(DataRecord&);
    const char* errors;
  };
  const Case cases[] = {
      {"episode checks fail", [](DataRecord& e) { e.items.erase("Id"); },
       R"([{"Field":"Id","Message":"is blank","Value":"","Index":"","Section":"episode"}])"},
      {"invalid value repaired by the validator", [](DataRecord& e) { e.SetItem("Age", "200"); },
       R"([{"Field":"Age","Message":"is invalid","Value":"200","Index":"","Section":"episode"}])"},
      {"unbundled entry in chapter U", [](DataRecord& e) { e.List("Procedure") = {"X709"}; },
       R"([{"Field":"Procedure","Message":"UZ05 - Invalid procedure for Casemix grouping purposes","Value":"X709","Index":"0","Section":"episode"}])"},
      {"diagnosis in chapter U", [](DataRecord& e) { e.List("Diagnosis") = {"R69X"}; },
       R"([{"Field":"Diagnosis","Message":"UZ02 - Poorly Coded Primary Diagnosis","Value":"R69X","Index":"0","Section":"episode"}])"},
  };
  Prepared apc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GroupingRequest request;
    apc.Group(&request, 1, [&](std::size_t, DataRecord& e) { c.change(e); });
    const DataRecord& episode = request.episodes[0];
    EXPECT_EQ(ErrorsText(episode), c.errors);
    EXPECT_FALSE(episode.success);
    EXPECT_EQ(HrgText(episode), kHrgAndFlag);
    EXPECT_FALSE(request.spell.success);
  }
}

TEST(APCProcessorTest, AnUnbundledUZ01ZAloneMakesAnEpisodeUngroupable) {
  TableRows rows = CompleteAPCRows();
  // A chapter U entry without an error code adds no error, but still makes the episode fail.
  rows.triggers.insert(rows.triggers.begin(), "UChem1,OPCS,K401,TRUE,UZ01Z,,TRUE,");
  Prepared apc(rows);
  GroupingRequest request;
  apc.Group(&request, 1, [](std::size_t, DataRecord& e) { e.List("Procedure") = {"K401"}; });
  const DataRecord& episode = request.episodes[0];
  EXPECT_EQ(ErrorsText(episode), "[]");
  EXPECT_EQ(ListText(episode, "UnbundledHRG"), R"(["UZ01Z"])");
  EXPECT_FALSE(episode.success);
  EXPECT_EQ(HrgText(episode), kHrgAndFlag);
}

TEST(APCProcessorTest, AOneEpisodeSpellIsReportedThroughItsEpisode) {
  TableRows rows = CompleteAPCRows();
  // A best practice code that only the procedures as received can give: the chemotherapy
  // code is blanked by unbundling before the spell steps run.
  rows.lists.push_back("Chemotherapy,X352,1");
  rows.rules.push_back("HADCHEMO,DataItemInList,Procedure,1,30,0,Chemotherapy");
  rows.triggers.insert(rows.triggers.begin(), "ABP1,HRG7,ED28C,HADCHEMO,BP09,,TRUE,");
  Prepared apc(rows);
  GroupingRequest request;
  apc.Group(&request, 1, [](std::size_t, DataRecord& e) {
    e.List("Diagnosis") = {"I219", "I10X", "J189"};
    e.List("Procedure") = {"K401", "X352"};
    e.List("SSC") = {"NCBPS01Z"};
  });
  DataRecord& episode = request.episodes[0];
  EXPECT_EQ(request.spell_output, &episode);
  EXPECT_TRUE(episode.success);
  EXPECT_TRUE(request.spell.success);
  EXPECT_EQ(ErrorsText(request.spell), "[]");
  EXPECT_EQ(request.spell.items.size(), 1u);  // only its "Id": nothing is grouped on it
  EXPECT_EQ(ItemsText(episode, {"HRG", "GroupingMethodFlag", "SpellReportFlag", "EpiCount",
                                "CRITICALCAREDAYS", "PDiag", "SDiag", "PSSCLASSPAT", "PSSAge",
                                "SpellReportingEpiDur", "SpellEpiDurValue", "AgeType",
                                "AdmiType", "AdmiTypeNE"}),
            R"({"HRG":"ED28C","GroupingMethodFlag":"P","SpellReportFlag":"1","EpiCount":"1",)"
            R"("CRITICALCAREDAYS":"0","PDiag":"I219","SDiag":"I10X","PSSCLASSPAT":"1",)"
            R"("PSSAge":"67","SpellReportingEpiDur":"3","SpellEpiDurValue":"3",)"
            R"("AgeType":"Adult","AdmiType":"NON","AdmiTypeNE":"EMR"})");
  EXPECT_EQ(ListText(episode, "BP"), R"(["BP09"])");
  EXPECT_EQ(ListText(episode, "Procedure"), R"(["K401",""])");
  EXPECT_EQ(ListText(episode, "SpellSSC"), R"(["NCBPS01Z"])");
}

TEST(APCProcessorTest, AOneEpisodeSpellWithoutDiagnosisOrSSC) {
  Prepared apc;
  GroupingRequest request;
  apc.Group(&request, 1, [](std::size_t, DataRecord& e) {
    e.List("Diagnosis").clear();
    e.SetItem("CRITICALCAREDAYS", "2");
    e.SetItem("EpiDur", "2");
  });
  DataRecord& episode = request.episodes[0];
  EXPECT_FALSE(episode.success);
  // Ungroupable: no copy of the SSC list and no best practice codes.
  EXPECT_EQ(ListText(episode, "SpellSSC"), "absent");
  EXPECT_EQ(ListText(episode, "SSC"), "absent");
  EXPECT_EQ(ListText(episode, "BP"), "absent");
  EXPECT_EQ(ItemsText(episode, {"EpiCount", "CRITICALCAREDAYS", "PDiag", "SDiag", "EpiDur",
                                "SpellReportingEpiDur"}),
            R"({"EpiCount":"1","CRITICALCAREDAYS":"2","EpiDur":"0","SpellReportingEpiDur":"1"})");
}

TEST(APCProcessorTest, AGroupedOneEpisodeSpellGetsAnEmptySSCCopy) {
  Prepared apc;
  GroupingRequest request;
  apc.Group(&request, 1);
  EXPECT_EQ(ListText(request.episodes[0], "SSC"), "[]");
  EXPECT_EQ(ListText(request.episodes[0], "SpellSSC"), "[]");
  EXPECT_EQ(ListText(request.episodes[0], "BP"), "absent");  // the BP row needs "ED28C"
}

TEST(APCProcessorTest, AOneEpisodeSpellFailingItsChecksIsNoSuccess) {
  Prepared apc;
  GroupingRequest request;
  request.episodes.push_back(ValidEpisode("1"));
  EXPECT_TRUE(apc.processor().Group(&request));  // the spell has no "Id"
  const DataRecord& episode = request.episodes[0];
  EXPECT_TRUE(episode.success);
  EXPECT_EQ(HrgText(episode), R"({"HRG":"EB10C","GroupingMethodFlag":"D"})");
  EXPECT_FALSE(request.spell.success);
  EXPECT_EQ(ErrorsText(request.spell),
            R"([{"Field":"Id","Message":"is blank","Value":"","Index":"","Section":"spell"}])");
  EXPECT_EQ(HrgText(request.spell), kHrgAndFlag);
}

TEST(APCProcessorTest, ASpellOfThreeEpisodesIsGroupedAcrossThem) {
  Prepared apc;
  GroupingRequest request;
  request.spell.List("SSC") = {"NCBPS01Z"};
  apc.Group(&request, 3, [](std::size_t i, DataRecord& e) {
    e.List("Diagnosis") = {i == 1 ? "I219" : "J189"};
    e.SetItem("EpiDur", std::to_string(i + 2));  // 2, 3, 4
  });
  const DataRecord& spell = request.spell;
  EXPECT_EQ(request.spell_output, &spell);
  EXPECT_EQ(ErrorsText(spell), "[]");
  EXPECT_TRUE(spell.success);
  std::string flags;
  for (const DataRecord& e : request.episodes) {
    EXPECT_TRUE(e.success);
    flags += e.ItemText("SpellReportFlag");
  }
  EXPECT_EQ(flags, "010");  // the highest diagnosis hierarchy value
  EXPECT_EQ(ItemsText(spell, {"HRG", "GroupingMethodFlag", "PDiag", "EpiCount", "EpiDur",
                              "SpellEpiDurValue", "PBC", "AgeType", "AdmiType"}),
            R"({"HRG":"EB10C","GroupingMethodFlag":"D","PDiag":"I219","EpiCount":"3",)"
            R"("EpiDur":"9","SpellEpiDurValue":"9","PBC":"PBC10A","AgeType":"Adult",)"
            R"("AdmiType":"NON"})");
  EXPECT_EQ(ListText(spell, "UnbundledHRG"), "[]");
  EXPECT_EQ(ListText(spell, "SpellSSC"), R"(["NCBPS01Z"])");
  EXPECT_EQ(ListText(spell, "Procedure"), R"(["|","|"])");
}

TEST(APCProcessorTest, SpellTraumaNeedsATraumaHRGOnTheFirstEpisode) {
  TableRows rows = CompleteAPCRows();
  rows.validation_lists.push_back("ICD,S7200");
  RemoveRows(&rows.triggers, "Core4,ICD,");
  rows.triggers.push_back("Core4,ICD,S7200,TRUE,VA02Z,,TRUE,");
  Prepared apc(rows);
  struct Case {
    const char* first;
    const char* second;
    const char* spell;
  };
  const Case cases[] = {
      {"S7200", "J189", R"({"HRG":"VA02Z","GroupingMethodFlag":"M"})"},
      // The first episode is dominant (its diagnosis ranks), but trauma is not tried.
      {"J189", "S7200", R"({"HRG":"DZ11V","GroupingMethodFlag":"D"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    GroupingRequest request;
    apc.Group(&request, 2, [&](std::size_t i, DataRecord& e) {
      e.List("Diagnosis") = {i == 0 ? c.first : c.second};
    });
    EXPECT_EQ(HrgText(request.spell), c.spell);
    EXPECT_TRUE(request.spell.success);
  }
}

TEST(APCProcessorTest, CodeErrorsOfTheSpellStepsStayOnTheEpisodes) {
  TableRows rows = CompleteAPCRows();
  rows.lists.push_back("Birth,82,1");
  rows.rules.push_back("BIRTH,DataItemInList,ADMIMETH,1,1,0,Birth");
  rows.triggers.push_back("Core5,Default,0,TRUE,UZ01Z,,BIRTH,");
  Prepared apc(rows);
  GroupingRequest request;
  apc.Group(&request, 2, [](std::size_t i, DataRecord& e) {
    if (i == 0) e.List("Procedure") = {"Y981"};
    e.SetItem("ADMIMETH", "82");
  });
  const char* kChapterU =
      R"({"Field":"EPISODE","Message":"Global exception grouped to chaper U","Value":"","Index":"","Section":"episode"})";
  EXPECT_EQ(ErrorsText(request.episodes[0]),
            std::string("[") +
                R"({"Field":"Procedure","Message":"UZ05 - Invalid procedure for Casemix grouping purposes","Value":"Y981","Index":"0","Section":"episode"},)" +
                kChapterU + "]");
  EXPECT_EQ(ErrorsText(request.episodes[1]), std::string("[") + kChapterU + "]");
  // The spell's procedure step raised UZ05 again; only the global exception stays.
  EXPECT_EQ(ErrorsText(request.spell), std::string("[") + kChapterU + "]");
  EXPECT_EQ(HrgText(request.spell), kHrgAndFlag);
  EXPECT_FALSE(request.spell.success);
}

TEST(APCProcessorTest, SpellsOf87And88Episodes) {
  Prepared apc;
  for (std::size_t count : {87, 88}) {
    SCOPED_TRACE(count);
    GroupingRequest request;
    apc.Group(&request, count);
    for (const DataRecord& e : request.episodes) {
      ASSERT_TRUE(e.success);
      ASSERT_EQ(HrgText(e), R"({"HRG":"EB10C","GroupingMethodFlag":"D"})");
    }
    const DataRecord& spell = request.spell;
    EXPECT_EQ(spell.ItemText("EpiCount"), std::to_string(count));
    if (count == 87) {
      EXPECT_EQ(ErrorsText(spell), "[]");
      EXPECT_EQ(HrgText(spell), R"({"HRG":"EB10C","GroupingMethodFlag":"D"})");
      EXPECT_TRUE(spell.success);
    } else {
      EXPECT_EQ(ErrorsText(spell),
                R"([{"Field":"","Message":"Spell exceeds 87 episodes","Value":"","Index":"","Section":"episode"}])");
      EXPECT_EQ(HrgText(spell), kHrgAndFlag);
      EXPECT_FALSE(spell.success);
    }
  }
}

TEST(APCProcessorTest, ASpellWithoutEpisodes) {
  Prepared apc;
  GroupingRequest request;
  apc.Group(&request, 0);
  const DataRecord& spell = request.spell;
  EXPECT_EQ(request.spell_output, &spell);
  EXPECT_EQ(ErrorsText(spell),
            R"([{"Field":"","Message":"Spell exceeds 87 episodes","Value":"","Index":"","Section":"episode"},)"
            R"({"Field":"SPELL","Message":"Zero episode spell","Value":"","Index":"","Section":"episode"}])");
  EXPECT_EQ(ItemsText(spell, {"HRG", "GroupingMethodFlag", "EpiCount"}),
            R"({"HRG":"UZ01Z","GroupingMethodFlag":"U","EpiCount":"0"})");
  EXPECT_FALSE(spell.success);
}

TEST(APCProcessorTest, TheBestPracticeStepSeesWhatEachSpellPathDerivedBeforeIt) {
  // One episode: "EpiCount" comes before the step and the copies and admission items after
  // it. Several episodes: the admission items come before it, and the spell step writes the
  // copies earlier still.
  struct Case {
    const char* item;
    const char* code;
    const char* one_episode_bp;
    const char* two_episode_bp;
  };
  const Case cases[] = {
      {"AdmiTypeNE", "EMR", "absent", R"(["BP20"])"},
      {"AdmiType", "NON", "absent", R"(["BP20"])"},
      {"PSSAge", "67", "absent", R"(["BP20"])"},
      {"EpiCount", "1", R"(["BP20"])", "absent"},
      {"EpiCount", "2", "absent", R"(["BP20"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + "=" + c.code);
    TableRows rows = CompleteAPCRows();
    rows.lists.push_back(std::string("Seen,") + c.code + ",1");
    rows.rules.push_back(std::string("SEEN,DataItemInList,") + c.item + ",1,1,0,Seen");
    rows.triggers.push_back("ABP1,HRG7,EB10C,SEEN,BP20,,TRUE,");
    Prepared apc(rows);
    ASSERT_TRUE(apc.prepared());

    GroupingRequest one;
    apc.Group(&one, 1);
    ASSERT_EQ(HrgText(one.episodes[0]), R"({"HRG":"EB10C","GroupingMethodFlag":"D"})");
    EXPECT_EQ(ListText(one.episodes[0], "BP"), c.one_episode_bp);

    GroupingRequest two;
    apc.Group(&two, 2);
    ASSERT_EQ(HrgText(two.spell), R"({"HRG":"EB10C","GroupingMethodFlag":"D"})");
    EXPECT_EQ(ListText(two.spell, "BP"), c.two_episode_bp);
  }
}

TEST(APCProcessorTest, TheAgeRiseIsJudgedOnTheAdjustedDuration) {
  struct Case {
    const char* critical_care;  // of the first episode, whose "EpiDur" is "400"
    const char* errors;
  };
  const Case cases[] = {
      {"0", "[]"},  // 400 days allow two years
      {"100",       // 300 days allow one
       R"([{"Field":"Age","Message":"rises by more than expected in the spell","Value":"","Index":"","Section":"episode"}])"},
  };
  Prepared apc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.critical_care);
    GroupingRequest request;
    apc.Group(&request, 2, [&](std::size_t i, DataRecord& e) {
      e.SetItem("Age", i == 0 ? "40" : "42");
      if (i == 0) e.SetItem("EpiDur", "400");
      if (i == 0) e.SetItem("CRITICALCAREDAYS", c.critical_care);
    });
    EXPECT_EQ(ErrorsText(request.spell), c.errors);
    EXPECT_EQ(request.spell.success, std::string(c.errors) == "[]");
  }
}

TEST(APCProcessorTest, OneUngroupableEpisodeMakesTheSpellUngroupable) {
  Prepared apc;
  GroupingRequest request;
  request.spell.List("SSC") = {"NCBPS01Z"};
  apc.Group(&request, 2, [](std::size_t i, DataRecord& e) {
    if (i == 1) e.SetItem("TRETSPEF", "999");
  });
  EXPECT_TRUE(request.episodes[0].success);
  EXPECT_FALSE(request.episodes[1].success);
  const DataRecord& spell = request.spell;
  // The spell itself passed its checks and found its HRG; the episode's failure overrides it.
  EXPECT_EQ(ErrorsText(spell), "[]");
  EXPECT_EQ(ItemsText(spell, {"HRG", "GroupingMethodFlag", "DiagHRG", "AdmiType", "AdmiTypeNE"}),
            R"({"HRG":"UZ01Z","GroupingMethodFlag":"U","DiagHRG":"EB10C","AdmiType":"NON",)"
            R"("AdmiTypeNE":"EMR"})");
  EXPECT_FALSE(spell.success);
  EXPECT_EQ(ListText(spell, "SpellSSC"), "absent");
  EXPECT_EQ(ListText(spell, "BP"), "absent");
}

TEST(APCProcessorTest, TheSpellDropsOnlyTheCodeErrorsItsEpisodesReport) {
  TableRows rows = CompleteAPCRows();
  for (const char* code : {"UZ01", "UZ02", "UZ03", "UZ04", "UZ15", "UZ07"}) {
    const std::string diagnosis = std::string("R") + (code + 2);  // "R01", ...
    rows.validation_lists.push_back("ICD," + diagnosis);
    rows.triggers.push_back("Core1,ICD," + diagnosis + ",TRUE,UZ01Z,,TRUE," + code);
  }
  rows.validation_lists.push_back("OPCS,Y982");
  rows.lists.push_back("ProcHier,Y982,1");
  rows.triggers.push_back("Core1,OPCS,Y982,TRUE,UZ01Z,,TRUE,UZ06");
  Prepared apc(rows);
  ASSERT_TRUE(apc.prepared());

  struct Case {
    const char* diagnosis;  // of both episodes
    const char* procedure;  // of the first episode
    const char* episode_error;  // the first episode's only error, "" for none
    const char* spell_errors;
  };
  const Case cases[] = {
      {"R01", "", "UZ01 - Invalid Primary Diagnosis", "[]"},
      {"R02", "", "UZ02 - Poorly Coded Primary Diagnosis", "[]"},
      {"R03", "", "UZ03 - Diagnosis Conflicts with Age", "[]"},
      {"R04", "", "UZ04 - Diagnosis Conflicts with Anatomical Site", "[]"},
      {"I219", "Y981", "UZ05 - Invalid procedure for Casemix grouping purposes", "[]"},
      {"I219", "Y982", "UZ06 - Poorly coded procedure for Casemix grouping purposes", "[]"},
      // The burns message is raised again by the spell and is not among those dropped.
      {"R15",
       "",
       "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent "
       "total body surface area(TBSA) code",
       R"([{"Field":"Diagnosis","Message":"UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total body surface area(TBSA) code","Value":"R15","Index":"0","Section":"episode"}])"},
      {"R07", "", "", "[]"},  // an error code without a message raises nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diagnosis + std::string("/") + c.procedure);
    GroupingRequest request;
    apc.Group(&request, 2, [&](std::size_t i, DataRecord& e) {
      e.List("Diagnosis") = {c.diagnosis};
      if (i == 0 && *c.procedure) e.List("Procedure") = {c.procedure};
    });
    const DataRecord& first = request.episodes[0];
    if (*c.episode_error) {
      ASSERT_EQ(first.errors.size(), 1u);
      EXPECT_EQ(MessageText(first.errors[0].message), std::string(c.episode_error));
    } else {
      EXPECT_EQ(ErrorsText(first), "[]");
    }
    EXPECT_EQ(ErrorsText(request.spell), c.spell_errors);
    EXPECT_EQ(HrgText(request.spell), kHrgAndFlag);
  }
}

}  // namespace
}  // namespace tessel
