// The sample tables shipped for the examples: realistic spells group through each grouping
// method flag, so a row that stops matching (or starts matching too much) shows up here.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apc/apc_processor.h"
#include "apc_test_util.h"
#include "support/test_paths.h"

namespace tessel {
namespace {

using testing::ErrorsText;
using testing::ItemsText;
using testing::ListText;

struct EpisodeInput {
  const char* age;
  std::vector<std::string> diagnoses;
  std::vector<std::string> procedures;
  std::vector<std::pair<const char*, const char*>> changes;  // on top of a medical emergency
};

DataRecord MakeEpisode(std::size_t number, const EpisodeInput& in) {
  DataRecord e;
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"PROCODET", "RXX"}, {"SEX", "1"}, {"CLASSPAT", "1"}, {"ADMISORC", "19"},
           {"ADMIMETH", "21"}, {"DISDEST", "19"}, {"DISMETH", "1"}, {"EpiDur", "4"},
           {"MAINSPEF", "300"}, {"NEOCARE", "8"}, {"TRETSPEF", "300"}}) {
    e.SetItem(name, value);
  }
  e.SetItem("Id", std::to_string(number));
  e.SetItem("Age", in.age);
  e.List("Diagnosis").assign(in.diagnoses.begin(), in.diagnoses.end());
  e.List("Procedure").assign(in.procedures.begin(), in.procedures.end());
  for (const auto& [name, value] : in.changes) e.SetItem(name, value);
  return e;
}

struct SampleCase {
  const char* name;
  std::vector<EpisodeInput> episodes;
  const char* spell;         // the reported spell HRG, flag and PBC
  const char* unbundled;     // the reported "UnbundledHRG"
  const char* spell_errors;  // of the spell record
};

class APCSampleDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new ReferenceData;
    loaded_ = data_->Load(testing::SampleDataDir(), &load_error_);
    apc_ = new APCProcessor;
    prepared_ = loaded_ && apc_->Prepare(data_);
  }
  static void TearDownTestSuite() {
    delete apc_;
    delete data_;
  }
  void SetUp() override {
    ASSERT_TRUE(loaded_) << load_error_;
    ASSERT_TRUE(prepared_);
  }

  static ReferenceData* data_;
  static APCProcessor* apc_;
  static bool loaded_;
  static std::string load_error_;
  static bool prepared_;
};

ReferenceData* APCSampleDataTest::data_ = nullptr;
APCProcessor* APCSampleDataTest::apc_ = nullptr;
bool APCSampleDataTest::loaded_ = false;
std::string APCSampleDataTest::load_error_;
bool APCSampleDataTest::prepared_ = false;

TEST_F(APCSampleDataTest, RealisticSpellsGroupThroughEveryMethod) {
  const SampleCase cases[] = {
      {"myocardial infarction with two comorbidities",
       {{"67", {"I219", "I10X", "E119"}, {}, {}}},
       R"({"HRG":"EB10B","GroupingMethodFlag":"D","PBC":"PBC10A"})", "absent", "[]"},
      {"elective hip replacement with CC",
       {{"72", {"M161", "I489", "N179"}, {"W371", "Z942"}, {{"ADMIMETH", "11"}}}},
       R"({"HRG":"HN12A","GroupingMethodFlag":"P","PBC":"PBC15B"})", "absent", "[]"},
      {"bilateral hip replacement combines the site code",
       {{"64", {"M161"}, {"W371", "Z941"}, {{"ADMIMETH", "11"}}}},
       R"({"HRG":"HN11A","GroupingMethodFlag":"P","PBC":"PBC15B"})", "absent", "[]"},
      {"hip fracture with head injury and hemiarthroplasty",
       {{"81", {"S7200", "S0650"}, {"W461"}, {}}},
       R"({"HRG":"VA01Z","GroupingMethodFlag":"M","PBC":"PBC16A"})", "absent", "[]"},
      {"hip fracture alone is no multiple trauma", {{"81", {"S7200"}, {"W461"}, {}}},
       R"({"HRG":"HT12A","GroupingMethodFlag":"P","PBC":"PBC16A"})", "absent", "[]"},
      {"major burns of a child", {{"6", {"T212", "T313"}, {}, {}}},
       R"({"HRG":"JB01B","GroupingMethodFlag":"B","PBC":"PBC16B"})", "absent", "[]"},
      {"minor burns of an adult", {{"30", {"T222", "T311"}, {}, {}}},
       R"({"HRG":"JB07A","GroupingMethodFlag":"B","PBC":"PBC16B"})", "absent", "[]"},
      {"burn without its surface area", {{"30", {"T212"}, {}, {}}},
       R"({"HRG":"UZ01Z","GroupingMethodFlag":"U","PBC":"PBC16B"})", "absent", "[]"},
      {"healthy baby", {{"0", {"Z380"}, {}, {{"ADMIMETH", "82"}, {"NEOCARE", "0"}}}},
       R"({"HRG":"PB03Z","GroupingMethodFlag":"G","PBC":"PBC18A"})", "absent", "[]"},
      {"chemotherapy, a scan and a high cost drug",
       {{"55", {"C509"}, {"X352", "U051", "X292"}, {{"CLASSPAT", "2"}, {"EpiDur", "0"}}}},
       R"({"HRG":"JA12K","GroupingMethodFlag":"D","PBC":"PBC02A"})",
       R"(["SB12Z","RD20A","XD01Z"])", "[]"},
      {"specialist palliative care days",
       {{"77", {"C509"}, {}, {{"TRETSPEF", "315"}, {"SPCDAYS", "5"}, {"EpiDur", "9"}}}},
       R"({"HRG":"JA12K","GroupingMethodFlag":"D","PBC":"PBC02A"})", R"(["SD01A*5"])", "[]"},
      {"palliative days under another specialty",
       {{"77", {"C509"}, {}, {{"SPCDAYS", "3"}, {"EpiDur", "9"}}}},
       R"({"HRG":"JA12K","GroupingMethodFlag":"D","PBC":"PBC02A"})", R"(["SD03A*3"])", "[]"},
      {"neonatal critical care days",
       {{"0", {"Z380"}, {}, {{"TRETSPEF", "422"}, {"ADMIMETH", "82"}, {"NEOCARE", "1"}}}},
       R"({"HRG":"PB01Z","GroupingMethodFlag":"G","PBC":"PBC18A"})", R"(["XA03Z"])", "[]"},
      {"poorly coded primary diagnosis", {{"45", {"R69X"}, {}, {}}},
       R"({"HRG":"UZ01Z","GroupingMethodFlag":"U","PBC":"PBC02U1"})", "absent", "[]"},
      {"unknown chemotherapy regimen", {{"58", {"C509"}, {"X709"}, {}}},
       R"({"HRG":"UZ01Z","GroupingMethodFlag":"U","PBC":"PBC02A"})", R"(["UZ01Z"])", "[]"},
      {"birth admission of an adult", {{"30", {"Z380"}, {}, {{"ADMIMETH", "82"}}}},
       R"({"HRG":"UZ01Z","GroupingMethodFlag":"U","PBC":"PBC18A"})", "absent", "[]"},
      {"hip replacement then rehabilitation",
       {{"72", {"M161"}, {"W371", "Z942"}, {{"ADMIMETH", "11"}}},
        {"72", {"Z501", "M161"}, {"U502"},
         {{"ADMIMETH", "11"}, {"TRETSPEF", "314"}, {"EpiDur", "14"}, {"REHABILITATIONDAYS", "12"}}}},
       R"({"HRG":"HN12C","GroupingMethodFlag":"P","PBC":"PBC15B"})", R"(["VC04Z*12"])", "[]"},
      {"multiple trauma then rehabilitation",
       {{"81", {"S7200", "S0650"}, {"W461", "Z943"}, {}},
        {"81", {"Z501", "S7200"}, {"U501"},
         {{"TRETSPEF", "314"}, {"EpiDur", "20"}, {"REHABILITATIONDAYS", "18"}}}},
       R"({"HRG":"VA01Z","GroupingMethodFlag":"M","PBC":"PBC16A"})", R"(["VC01Z*18"])", "[]"},
      {"pneumonia then appendicectomy",
       {{"19", {"J189"}, {}, {}}, {"19", {"K358", "J189"}, {"H011"}, {{"TRETSPEF", "100"}}}},
       R"({"HRG":"FF10A","GroupingMethodFlag":"P","PBC":"PBC13X"})", "[]", "[]"},
      {"poorly coded procedure in one episode",
       {{"50", {"I219"}, {"Y981"}, {}}, {"50", {"I219"}, {}, {}}},
       R"({"HRG":"UZ01Z","GroupingMethodFlag":"U","PBC":"PBC10A"})", "[]", "[]"},
      {"sex changes between episodes",
       {{"40", {"N390"}, {}, {}}, {"40", {"N390"}, {}, {{"SEX", "2"}}}},
       R"({"HRG":"UZ01Z","GroupingMethodFlag":"U","PBC":"PBC17A"})", "[]",
       R"([{"Field":"SEX","Message":"is inconsistent in spell","Value":"","Index":"","Section":"episode"}])"},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    GroupingRequest request;
    request.spell.SetItem("Id", "S1");
    for (std::size_t i = 0; i < c.episodes.size(); ++i) {
      request.episodes.push_back(MakeEpisode(i + 1, c.episodes[i]));
    }
    ASSERT_TRUE(apc_->Group(&request));
    const DataRecord& out = *request.spell_output;
    EXPECT_EQ(ItemsText(out, {"HRG", "GroupingMethodFlag", "PBC"}), c.spell);
    EXPECT_EQ(ListText(out, "UnbundledHRG"), c.unbundled);
    EXPECT_EQ(ErrorsText(request.spell), c.spell_errors);
  }
}

TEST_F(APCSampleDataTest, ABurnWithoutSurfaceAreaIsReported) {
  GroupingRequest request;
  request.spell.SetItem("Id", "S1");
  request.episodes.push_back(MakeEpisode(1, {"30", {"T212"}, {}, {}}));
  apc_->Group(&request);
  EXPECT_EQ(ErrorsText(request.episodes[0]),
            R"([{"Field":"Diagnosis","Message":"UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total body surface area(TBSA) code","Value":"","Index":"","Section":"episode"}])");
  EXPECT_FALSE(request.spell.success);
}

}  // namespace
}  // namespace tessel
