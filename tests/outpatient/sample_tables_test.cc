// The sample tables shipped with the build must prepare both methods and group a plain
// attendance of each; a row that breaks a table shows up here first.
#include <gtest/gtest.h>

#include "outpatient/em_processor.h"
#include "outpatient/nac_processor.h"
#include "outpatient_test_util.h"
#include "record/grouping_request.h"
#include "support/test_paths.h"

namespace tessel {
namespace {

using testing::EpisodeJson;
using testing::MakeRecord;

class SampleTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(data_.Load(testing::SampleDataDir(), &error)) << error;
  }
  ReferenceData data_;
};

TEST_F(SampleTablesTest, PrepareAndGroupAnAttendance) {
  NACProcessor nac;
  ASSERT_TRUE(nac.Prepare(&data_));
  GroupingRequest attendance;
  attendance.episodes.push_back(MakeRecord({{"Age", "72"},
                                            {"SEX", "1"},
                                            {"MAINSPEF", "130"},
                                            {"TRETSPEF", "130"},
                                            {"FIRSTATT", "1"}},
                                           {{"Procedure", {"C863", "U212"}}}));
  ASSERT_TRUE(nac.Group(&attendance));
  EXPECT_EQ(EpisodeJson(attendance.episodes[0], *nac.OutputEpisodeFields()),
            R"({"Success":true,"HRG":"BZ84A","GroupingMethodFlag":"P","DGVP":"C863",)"
            R"("ALT_HRG":"WF01C","UnbundledHRG":["RD02A"]})");

  EMProcessor em;
  ASSERT_TRUE(em.Prepare(&data_));
  GroupingRequest emergency;
  emergency.episodes.push_back(MakeRecord({{"Age", "34"}, {"AEPatGroup", "60"}},
                                          {{"Invest", {"01", "05"}}, {"Treat", {"01", "12"}}}));
  ASSERT_TRUE(em.Group(&emergency));
  EXPECT_EQ(EpisodeJson(emergency.episodes[0], *em.OutputEpisodeFields()),
            R"({"Success":true,"HRG":"VB07Z"})");
}

}  // namespace
}  // namespace tessel
