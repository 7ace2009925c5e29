#include "apc/apc_checks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apc_test_util.h"

namespace tessel {
namespace {

using testing::CompleteAPCRows;
using testing::ErrorsText;
using testing::ListText;
using testing::LoadTables;
using testing::ValidEpisode;

class APCChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadTables(CompleteAPCRows(), &data_);
    checks_.Build(data_);
  }

  // A spell of valid episodes numbered from 1, with the ages given.
  void AddEpisodes(GroupingRequest* request, std::vector<const char*> ages) {
    for (std::size_t i = 0; i < ages.size(); ++i) {
      request->episodes.push_back(ValidEpisode(std::to_string(i + 1)));
      request->episodes.back().SetItem("Age", ages[i]);
    }
  }

  ReferenceData data_;
  APCChecks checks_;
};

TEST_F(APCChecksTest, AValidEpisodePasses) {
  DataRecord episode = ValidEpisode("1");
  EXPECT_TRUE(checks_.CheckEpisode(episode));
  EXPECT_EQ(ErrorsText(episode), "[]");
}

TEST_F(APCChecksTest, UnbuiltChecksFailAtOnceAndTouchNothing) {
  APCChecks unbuilt;
  DataRecord episode;
  episode.List("Diagnosis") = {"i219"};
  EXPECT_FALSE(unbuilt.CheckEpisode(episode));
  EXPECT_EQ(ErrorsText(episode), "[]");
  EXPECT_EQ(ListText(episode, "Diagnosis"), R"(["i219"])");
  EXPECT_EQ(ListText(episode, "Procedure"), "absent");

  checks_.Reset();
  EXPECT_FALSE(checks_.built());
  EXPECT_FALSE(checks_.CheckEpisode(episode));
}

TEST_F(APCChecksTest, MissingIdentityAndDiagnosisAreReportedBeforeTheValidatorErrors) {
  DataRecord episode = ValidEpisode("");
  episode.lists.erase("Diagnosis");
  episode.lists.erase("Procedure");
  episode.SetItem("SEX", "7");
  EXPECT_FALSE(checks_.CheckEpisode(episode));
  EXPECT_EQ(ErrorsText(episode),
            R"([{"Field":"Id","Message":"is blank","Value":"","Index":"","Section":"episode"},)"
            R"({"Field":"Diagnosis","Message":"is blank","Value":"","Index":"0","Section":"episode"},)"
            R"({"Field":"SEX","Message":"is invalid","Value":"7","Index":"","Section":"episode"}])");
  EXPECT_EQ(ListText(episode, "Diagnosis"), "[]");
  EXPECT_EQ(ListText(episode, "Procedure"), "[]");
}

TEST_F(APCChecksTest, ABlankPrimaryDiagnosisFailsEvenWithAValidSecondary) {
  DataRecord episode = ValidEpisode("1");
  episode.List("Diagnosis") = {"", "I219", "j189"};
  EXPECT_FALSE(checks_.CheckEpisode(episode));
  // Codes are upper-cased only when the primary is there, so "j189" is validated as given.
  EXPECT_EQ(ErrorsText(episode),
            R"([{"Field":"Diagnosis","Message":"is blank","Value":"","Index":"0","Section":"episode"},)"
            R"({"Field":"Diagnosis","Message":"is invalid","Value":"j189","Index":"2","Section":"episode"}])");
  EXPECT_EQ(ListText(episode, "Diagnosis"), R"(["","I219","j189"])");
}

TEST_F(APCChecksTest, CodesAreUpperCasedBeforeValidation) {
  DataRecord episode = ValidEpisode("1");
  episode.List("Diagnosis") = {"i219", "j189"};
  episode.List("Procedure") = {"k401", "z942", "x3é2"};
  EXPECT_FALSE(checks_.CheckEpisode(episode));
  EXPECT_EQ(ListText(episode, "Diagnosis"), R"(["I219","J189"])");
  EXPECT_EQ(ListText(episode, "Procedure"), R"(["K401","Z942","X3é2"])");
  // Only the code outside the list (non-ASCII bytes are left alone) is invalid.
  EXPECT_EQ(ErrorsText(episode),
            R"([{"Field":"Procedure","Message":"is invalid","Value":"X3é2","Index":"2","Section":"episode"}])");
}

TEST_F(APCChecksTest, TheValidatorRepairsAndFlagsAnInvalidDuration) {
  DataRecord episode = ValidEpisode("1");
  episode.SetItem("EpiDur", "9999");
  episode.SetItem("SPCDAYS", "x");
  EXPECT_FALSE(checks_.CheckEpisode(episode));
  EXPECT_EQ(ErrorsText(episode),
            R"([{"Field":"EpiDur","Message":"is invalid","Value":"9999","Index":"","Section":"episode"},)"
            R"({"Field":"SPCDAYS","Message":"is invalid","Value":"x","Index":"","Section":"episode"}])");
  EXPECT_EQ(testing::ItemsText(episode, {"EpiDur", "EpiDurV", "SPCDAYS"}),
            R"({"EpiDur":"0","EpiDurV":"F","SPCDAYS":"0"})");
}

TEST_F(APCChecksTest, EveryRequiredItemIsReportedInDefinitionOrder) {
  DataRecord episode;
  episode.SetItem("Id", "1");
  episode.List("Diagnosis") = {"I219"};
  EXPECT_FALSE(checks_.CheckEpisode(episode));
  std::string expected = "[";
  for (const char* field : {"Age", "SEX", "ADMISORC", "ADMIMETH", "DISDEST", "DISMETH", "MAINSPEF",
                            "TRETSPEF", "EpiDur", "CLASSPAT", "PROCODET"}) {
    if (expected.size() > 1) expected += ",";
    expected += std::string(R"({"Field":")") + field +
                R"(","Message":"is blank","Value":"","Index":"","Section":"episode"})";
  }
  EXPECT_EQ(ErrorsText(episode), expected + "]");
  // Absent required items are added empty; the optional day counts stay absent.
  EXPECT_EQ(testing::ItemsText(episode, {"Age", "PROCODET", "CRITICALCAREDAYS"}),
            R"({"Age":"","PROCODET":""})");
}

struct SpellCase {
  const char* name;
  std::vector<const char*> ages;
  std::vector<std::pair<const char*, const char*>> changes;  // "<episode>:<item>", value
  bool passes;
  const char* errors;  // nullptr: the one "SEX" inconsistency
};

void ApplyChange(GroupingRequest& request, const std::string& target, const char* value) {
  const std::size_t colon = target.find(':');
  DataRecord& episode = request.episodes[std::stoul(target.substr(0, colon)) - 1];
  const std::string item = target.substr(colon + 1);
  if (value) {
    episode.SetItem(item, value);
  } else {
    episode.items.erase(item);
  }
}

TEST_F(APCChecksTest, SpellChecksReportEachKindOnce) {
  const char* kInconsistentSex =
      R"({"Field":"SEX","Message":"is inconsistent in spell","Value":"","Index":"","Section":"episode"})";
  const SpellCase cases[] = {
      {"consistent spell", {"40", "40", "41"}, {}, true, "[]"},
      {"sex differs", {"40", "40", "40"}, {{"2:SEX", "2"}}, false, nullptr},
      {"sex differs again in a third episode", {"40", "40", "40"},
       {{"2:SEX", "2"}, {"3:SEX", "1"}}, false, nullptr},
      {"several fields, in field order", {"40", "40"},
       {{"2:ADMISORC", "29"}, {"2:CLASSPAT", "2"}}, false,
       R"([{"Field":"CLASSPAT","Message":"is inconsistent in spell","Value":"","Index":"","Section":"episode"},)"
       R"({"Field":"ADMISORC","Message":"is inconsistent in spell","Value":"","Index":"","Section":"episode"}])"},
      {"absent in both episodes is inconsistent", {"40", "40"},
       {{"1:ADMIMETH", nullptr}, {"2:ADMIMETH", nullptr}}, false,
       R"([{"Field":"ADMIMETH","Message":"is inconsistent in spell","Value":"","Index":"","Section":"episode"}])"},
      {"age falls once", {"40", "39", "38"}, {}, false,
       R"([{"Field":"Age","Message":"falls in episodes in the spell","Value":"","Index":"","Section":"episode"}])"},
      {"age rises more than a short stay allows", {"40", "42"}, {{"1:EpiDur", "100"}}, false,
       R"([{"Field":"Age","Message":"rises by more than expected in the spell","Value":"","Index":"","Section":"episode"}])"},
      {"a long stay allows two years", {"40", "42"}, {{"1:EpiDur", "400"}}, true, "[]"},
      {"364 days allow one year", {"40", "41"}, {{"1:EpiDur", "364"}}, true, "[]"},
      {"365 days allow two years", {"40", "42"}, {{"1:EpiDur", "365"}}, true, "[]"},
      {"ages that are no numbers count as 0", {"forty", "0"}, {}, true, "[]"},
      {"identifier repeated", {"40", "40", "40", "40"}, {{"3:Id", "1"}, {"4:Id", "2"}}, false,
       R"([{"Field":"Id","Message":"is not unique in the spell","Value":"","Index":"","Section":"episode"}])"},
      {"an episode without Id does not record the next one", {"40", "40", "40"},
       {{"1:Id", nullptr}, {"3:Id", "2"}}, true, "[]"},
      {"an empty age is present", {"40", ""}, {}, false,
       R"([{"Field":"Age","Message":"falls in episodes in the spell","Value":"","Index":"","Section":"episode"}])"},
      {"a missing age ends the checks", {"40", "40", "30"},
       {{"2:Age", nullptr}, {"2:SEX", "2"}, {"3:Id", "1"}}, false,
       R"([{"Field":"SEX","Message":"is inconsistent in spell","Value":"","Index":"","Section":"episode"},)"
       R"({"Field":"Age","Message":"Age must be present in every episode","Value":"","Index":"","Section":"episode"}])"},
  };
  for (const SpellCase& c : cases) {
    SCOPED_TRACE(c.name);
    GroupingRequest request;
    request.spell.SetItem("Id", "S1");
    AddEpisodes(&request, c.ages);
    for (const auto& [target, value] : c.changes) ApplyChange(request, target, value);
    EXPECT_EQ(checks_.CheckSpell(request), c.passes);
    if (c.errors) {
      EXPECT_EQ(ErrorsText(request.spell), c.errors);
    } else {
      EXPECT_EQ(ErrorsText(request.spell), "[" + std::string(kInconsistentSex) + "]");
    }
  }
}

TEST_F(APCChecksTest, ASpellWithoutIdFailsTheSpellValidator) {
  GroupingRequest request;
  AddEpisodes(&request, {"40", "40"});
  EXPECT_FALSE(checks_.CheckSpell(request));
  EXPECT_EQ(ErrorsText(request.spell),
            R"([{"Field":"Id","Message":"is blank","Value":"","Index":"","Section":"spell"}])");
}

TEST_F(APCChecksTest, AMissingAgeSkipsTheSpellValidator) {
  GroupingRequest request;
  AddEpisodes(&request, {"40", "40"});
  request.episodes[0].items.erase("Age");
  EXPECT_FALSE(checks_.CheckSpell(request));
  EXPECT_EQ(ErrorsText(request.spell),
            R"([{"Field":"Age","Message":"Age must be present in every episode","Value":"","Index":"","Section":"episode"}])");
}

TEST_F(APCChecksTest, EpisodeCountMustBeOneTo87) {
  const char* kTooMany =
      R"([{"Field":"","Message":"Spell exceeds 87 episodes","Value":"","Index":"","Section":"episode"}])";
  for (std::size_t count : {0, 1, 87, 88}) {
    SCOPED_TRACE(count);
    GroupingRequest request;
    request.spell.SetItem("Id", "S1");
    AddEpisodes(&request, std::vector<const char*>(count, "50"));
    const bool in_range = count >= 1 && count <= 87;
    EXPECT_EQ(checks_.CheckSpell(request), in_range);
    EXPECT_EQ(ErrorsText(request.spell), in_range ? "[]" : kTooMany);
  }
}

TEST_F(APCChecksTest, UnbuiltSpellChecksStillReportButFail) {
  APCChecks unbuilt;
  GroupingRequest request;
  request.spell.SetItem("Id", "S1");
  AddEpisodes(&request, {"40", "41"});
  request.episodes[1].SetItem("SEX", "2");
  EXPECT_FALSE(unbuilt.CheckSpell(request));
  EXPECT_EQ(ErrorsText(request.spell),
            R"([{"Field":"SEX","Message":"is inconsistent in spell","Value":"","Index":"","Section":"episode"}])");
}

}  // namespace
}  // namespace tessel
