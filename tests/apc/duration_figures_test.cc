#include "apc/duration_figures.h"

#include <gtest/gtest.h>

#include "apc_test_util.h"

namespace tessel {
namespace {

using testing::ItemsText;
using testing::ListText;

struct DurationCase {
  const char* name;
  const char* epidur;  // nullptr: absent
  const char* critical_care;
  const char* rehabilitation;
  const char* spc;
  const char* classpat;
  const char* expected_items;  // "EpiDur" and "ReportingEpiDur"
  const char* expected_array;
};

void SetIfGiven(DataRecord& r, const char* name, const char* value) {
  if (value) r.SetItem(name, value);
}

TEST(DurationFiguresTest, AdjustsReportsAndListsTheDayCounts) {
  const DurationCase cases[] = {
      {"day counts exceed the stay, ordinary admission", "3", "1", "", "5", "1",
       R"({"EpiDur":"0","ReportingEpiDur":"1"})", R"(["0","1","","5"])"},
      {"day counts exceed the stay, day case", "3", "1", "", "5", "2",
       R"({"EpiDur":"0","ReportingEpiDur":"0"})", R"(["0","1","","5"])"},
      {"plain stay, day counts absent", "12", nullptr, nullptr, nullptr, "1",
       R"({"EpiDur":"12","ReportingEpiDur":"12"})", R"(["12","","","0"])"},
      {"all three deducted", "30", "4", "10", "6", "1",
       R"({"EpiDur":"10","ReportingEpiDur":"10"})", R"(["10","4","10","6"])"},
      {"SPCDAYS given as 0 stays 0", "5", "0", "0", "0", "1",
       R"({"EpiDur":"5","ReportingEpiDur":"5"})", R"(["5","0","0","0"])"},
      {"text without digits counts as 0", "abc", "x", " 2days", "", "1",
       R"({"EpiDur":"0","ReportingEpiDur":"1"})", R"(["0","x"," 2days","0"])"},
      {"absent CLASSPAT never reports a day", "0", nullptr, nullptr, nullptr, nullptr,
       R"({"EpiDur":"0","ReportingEpiDur":"0"})", R"(["0","","","0"])"},
      {"CLASSPAT must be exactly 1", "0", nullptr, nullptr, nullptr, " 1",
       R"({"EpiDur":"0","ReportingEpiDur":"0"})", R"(["0","","","0"])"},
      {"absent EpiDur is 0", nullptr, "2", nullptr, nullptr, "1",
       R"({"EpiDur":"0","ReportingEpiDur":"1"})", R"(["0","2","","0"])"},
      // Saturated readings are subtracted in 64 bits: no wrap to a huge or negative figure.
      {"saturated stay less saturated day counts", "99999999999", "-99999999999", "0", "0", "1",
       R"({"EpiDur":"4294967295","ReportingEpiDur":"4294967295"})",
       R"(["4294967295","-99999999999","0","0"])"},
      {"saturated day counts never go negative", "1", "99999999999", "99999999999",
       "99999999999", "1", R"({"EpiDur":"0","ReportingEpiDur":"1"})",
       R"(["0","99999999999","99999999999","99999999999"])"},
  };
  for (const DurationCase& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecord episode;
    SetIfGiven(episode, "EpiDur", c.epidur);
    SetIfGiven(episode, "CRITICALCAREDAYS", c.critical_care);
    SetIfGiven(episode, "REHABILITATIONDAYS", c.rehabilitation);
    SetIfGiven(episode, "SPCDAYS", c.spc);
    SetIfGiven(episode, "CLASSPAT", c.classpat);
    ComputeDurationFigures(episode);
    EXPECT_EQ(ItemsText(episode, {"EpiDur", "ReportingEpiDur"}), c.expected_items);
    EXPECT_EQ(ListText(episode, "EpiDurArray"), c.expected_array);
  }
}

TEST(DurationFiguresTest, ReadingTheDayCountsCreatesNoItems) {
  DataRecord episode;
  episode.SetItem("EpiDur", "4");
  ComputeDurationFigures(episode);
  EXPECT_FALSE(episode.HasItem("CRITICALCAREDAYS"));
  EXPECT_FALSE(episode.HasItem("REHABILITATIONDAYS"));
  EXPECT_FALSE(episode.HasItem("SPCDAYS"));
}

TEST(DurationFiguresTest, AppendsToAnExistingArray) {
  DataRecord episode;
  episode.SetItem("EpiDur", "2");
  episode.List("EpiDurArray") = {"given"};
  ComputeDurationFigures(episode);
  EXPECT_EQ(ListText(episode, "EpiDurArray"), R"(["given","2","","","0"])");
}

}  // namespace
}  // namespace tessel
