// The shipped sample rows must prepare all three critical care methods and group the way the
// examples show. The rows are read from the source tree, joined by part in build order.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "criticalcare/acc_processor.h"
#include "criticalcare/care_test_util.h"
#include "criticalcare/ncc_processor.h"
#include "criticalcare/pcc_processor.h"
#include "support/table_fixture.h"

namespace tessel {
namespace {

using testing::MakeEpisode;
using testing::RecordText;

class SampleTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = std::make_unique<ReferenceData>();
    testing::LoadTables(testing::SampleRows(), data_.get());
  }
  static void TearDownTestSuite() { data_.reset(); }

  static std::unique_ptr<ReferenceData> data_;
};

std::unique_ptr<ReferenceData> SampleTablesTest::data_;

TEST_F(SampleTablesTest, AdultPeriodGroupsByOrgansSupported) {
  ACCProcessor acc;
  ASSERT_TRUE(acc.Prepare(data_.get()));
  GroupingRequest request;
  request.episodes.push_back(MakeEpisode({{"ACC_CCUF", "01"},
                                          {"BCSD", "2"},
                                          {"BRSD", "3"},
                                          {"ARSD", "2"},
                                          {"RSD", "1"},
                                          {"CCL2D", "2"},
                                          {"CCL3D", "3"},
                                          {"CC_Start_Date", "20180401"},
                                          {"CC_Discharge_Date", "20180405"}}));
  acc.Group(&request);
  EXPECT_EQ(RecordText(request.episodes[0], {"HRG", "Calc_CC_Days", "Flag"}),
            R"({"Success":true,"Errors":[],"HRG":"XC03Z","Calc_CC_Days":"5"})");
}

TEST_F(SampleTablesTest, PaediatricDaysGroupAndRefine) {
  PCCProcessor pcc;
  ASSERT_TRUE(pcc.Prepare(data_.get()));
  GroupingRequest request;
  request.episodes.push_back(MakeEpisode(
      {{"CCDate", "20180401"}, {"DISDATE", "20180402"}, {"DISMETH", "1"}, {"PCC_CCUF", "04"}},
      {{"CCAC", {"13", "03"}}, {"Procedure", {"X401"}}, {"Diagnosis", {"J960"}}}));
  request.episodes.push_back(MakeEpisode(
      {{"CCDate", "20180402"}, {"DISDATE", "20180402"}, {"DISMETH", "4"}, {"PCC_CCUF", "04"}},
      {{"CCAC", {"52"}}}));
  pcc.Group(&request);
  EXPECT_EQ(RecordText(request.episodes[0], {"HRG"}),
            R"({"Success":true,"Errors":[],"HRG":"XB02Z"})");
  EXPECT_EQ(RecordText(request.episodes[1], {"HRG", "DISMETH"}),
            R"({"Success":true,"Errors":[],"HRG":"XB06Z","DISMETH":"4"})");
}

TEST_F(SampleTablesTest, NeonatalDaysGroupWithTheirDerivedCodes) {
  NCCProcessor ncc;
  ASSERT_TRUE(ncc.Prepare(data_.get()));
  GroupingRequest request;
  request.episodes.push_back(
      MakeEpisode({{"CCDate", "20180401"}, {"DISDATE", "20180405"}, {"DISMETH", "1"},
                   {"NCC_CCUF", "14"}, {"Age_days", "0"}, {"GestLen", "36"}, {"PerWt", "1.850"}},
                  {{"CCAC", {"02"}}}));
  request.episodes.push_back(
      MakeEpisode({{"CCDate", "20180401"}, {"DISDATE", "20180405"}, {"DISMETH", "1"},
                   {"NCC_CCUF", "14"}, {"Age_days", "0"}, {"GestLen", "36"}, {"PerWt", "2.5"}},
                  {{"CCAC", {"52"}}}));
  ncc.Group(&request);
  EXPECT_EQ(RecordText(request.episodes[0], {"HRG", "CCAC"}),
            R"({"Success":true,"Errors":[],"HRG":"XA02Z","CCAC":["02","09"]})");
  EXPECT_EQ(RecordText(request.episodes[1], {"HRG"}),
            R"({"Success":false,"Errors":[{"Field":"CCAC",)"
            R"("Message":"UZ21 - CCAC Inappropriate for NCC","Value":"52","Index":"0",)"
            R"("Section":"episode"}],"HRG":"UZ01Z"})");
  EXPECT_TRUE(request.spell.success);
}

}  // namespace
}  // namespace tessel
