#include "outpatient/attendance_check.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "outpatient_test_util.h"

namespace tessel {
namespace {

using testing::ErrorsJson;
using testing::ListJson;
using testing::MakeRecord;

class AttendanceCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadTables(testing::EmRows(), &data_);
    validator_ = std::make_unique<EpisodeValidator>(data_.validation_lists());
    ASSERT_TRUE(validator_->AddField("Invest", "Invest", true));
    ASSERT_TRUE(validator_->AddField("Treat", "Treat", true));
    ASSERT_TRUE(validator_->AddField("Age", "Age", false));
  }

  ReferenceData data_;
  std::unique_ptr<EpisodeValidator> validator_;
};

TEST_F(AttendanceCheckTest, CompletesTheMissingSide) {
  struct Case {
    const char* title;
    DataRecord episode;
    const char* invest;
    const char* treat;
  } cases[] = {
      {"treatments only", MakeRecord({{"Age", "40"}}, {{"Treat", {"05", "12"}}}), R"(["24"])",
       R"(["05","12"])"},
      {"investigations only", MakeRecord({{"Age", "40"}}, {{"Invest", {"01"}}, {"Treat", {}}}),
       R"(["01"])", R"(["99"])"},
      {"both", MakeRecord({{"Age", "40"}}, {{"Invest", {"01"}}, {"Treat", {"05"}}}), R"(["01"])",
       R"(["05"])"},
      // A blank element still counts as given.
      {"blank investigation", MakeRecord({{"Age", "40"}}, {{"Invest", {""}}}), R"([""])",
       R"(["99"])"},
  };
  for (Case& c : cases) {
    EXPECT_TRUE(AttendanceCheck(validator_.get(), c.episode)) << c.title;
    EXPECT_EQ(ErrorsJson(c.episode), "[]") << c.title;
    EXPECT_EQ(ListJson(c.episode, "Invest"), c.invest) << c.title;
    EXPECT_EQ(ListJson(c.episode, "Treat"), c.treat) << c.title;
  }
}

TEST_F(AttendanceCheckTest, NeitherSideGivenIsReportedTwice) {
  DataRecord episode = MakeRecord({{"Age", "40"}}, {{"Treat", {}}});
  // The result is the validator's alone; the two errors are there for the caller to see.
  EXPECT_TRUE(AttendanceCheck(validator_.get(), episode));
  EXPECT_EQ(ErrorsJson(episode),
            R"([{"Field":"Invest","Message":"is blank","Value":"","Index":"0"},)"
            R"({"Field":"Treat","Message":"is blank","Value":"","Index":"0"}])");
  EXPECT_EQ(ListJson(episode, "Invest"), "[]");
  EXPECT_EQ(ListJson(episode, "Treat"), "[]");
}

TEST_F(AttendanceCheckTest, ValidatorErrorsFollow) {
  DataRecord episode = MakeRecord({}, {{"Invest", {"01", "77"}}});
  EXPECT_FALSE(AttendanceCheck(validator_.get(), episode));
  EXPECT_EQ(ErrorsJson(episode),
            R"([{"Field":"Invest","Message":"is invalid","Value":"77","Index":"1"},)"
            R"({"Field":"Age","Message":"is blank","Value":"","Index":""}])");
}

TEST(AttendanceCheckWithoutValidatorTest, FailsAfterCompleting) {
  DataRecord episode = MakeRecord({{"Age", "40"}}, {{"Treat", {"05"}}});
  EXPECT_FALSE(AttendanceCheck(nullptr, episode));
  EXPECT_EQ(ListJson(episode, "Invest"), R"(["24"])");
  EXPECT_TRUE(episode.errors.empty());
}

}  // namespace
}  // namespace tessel
