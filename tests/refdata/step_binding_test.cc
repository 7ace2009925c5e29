// The binder a step prepares through: what it finds, and the reason it gives for what it
// cannot find, which reaches the person through the preparation report.
#include "refdata/step_binding.h"

#include <string>

#include <gtest/gtest.h>

#include "support/table_fixture.h"

namespace tessel {
namespace {

using testing::TableRows;

class StepBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TableRows rows;
    rows.lists = {"Approach,Y761,1", "Site,Z942,1", "Hier,A1,3"};
    rows.rules = {testing::kTrueRuleRow};
    rows.triggers = {"Core1,ICD,A1,TRUE,AA01A,,TRUE,", "Core5,Default,0,TRUE,WH01Z,,TRUE,"};
    testing::LoadTables(rows, &data_);
    ASSERT_TRUE(attributes_.Build(data_));
  }

  ReferenceData data_;
  AttributeLists attributes_;
};

TEST_F(StepBindingTest, EachMissingThingIsNamedWithTheStep) {
  AttributeLists unbuilt;
  struct Case {
    const char* what;
    bool (*bind)(const StepBinder&, const AttributeLists&);
    const char* error;  // "" when the binding succeeds
  };
  const Case cases[] = {
      {"a present table",
       [](const StepBinder& b, const AttributeLists&) {
         return b.TriggerTable("Core1", "ICD") != nullptr;
       },
       ""},
      {"a table of another field",
       [](const StepBinder& b, const AttributeLists&) {
         return b.TriggerTable("Core1", "OPCS") != nullptr;
       },
       "Step could not bind logic \"Core1\", field \"OPCS\""},
      {"groups of a code not filed",
       [](const StepBinder& b, const AttributeLists&) {
         return b.TriggerGroups("Core5", "Default", "1") != nullptr;
       },
       "Step could not bind logic \"Core5\", field \"Default\", code \"1\""},
      {"a missing code list",
       [](const StepBinder& b, const AttributeLists&) {
         return b.List("DiagHier") != nullptr;
       },
       "Step could not bind code list \"DiagHier\""},
      {"attribute lists not built, where built ones are needed",
       [](const StepBinder& b, const AttributeLists& none) {
         return b.Attributes(&none, /*must_be_built=*/true);
       },
       "Step could not bind the attribute lists (code lists \"Approach\" and \"Site\")"},
      {"attribute lists not built, where they may be built later",
       [](const StepBinder& b, const AttributeLists& none) {
         return b.Attributes(&none, /*must_be_built=*/false);
       },
       ""},
      {"another step that is not there",
       [](const StepBinder& b, const AttributeLists&) {
         return b.Require(nullptr, "the code deletion step");
       },
       "Step could not bind the code deletion step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const StepBinder bind(data_, "Step", &error);
    const bool bound = c.bind(bind, unbuilt);
    EXPECT_EQ(bound, std::string(c.error).empty());
    EXPECT_EQ(error, c.error);
    // Without a place for the reason the answer is the same.
    const StepBinder quiet(data_, "Step", nullptr);
    EXPECT_EQ(c.bind(quiet, unbuilt), bound);
  }
}

TEST_F(StepBindingTest, ABoundTriggerSelectsAndAFailedBindingStaysUnbound) {
  const StepBinder bind(data_, "Step", nullptr);
  BoundTrigger bound;
  EXPECT_FALSE(bind.Trigger("Core1", "OPCS", &attributes_, &bound));
  EXPECT_FALSE(bound.IsBound());
  DataRecord record;
  EXPECT_FALSE(bound.Select("A1", record));  // unbound: nothing to select from

  ASSERT_TRUE(bind.Trigger("Core1", "ICD", &attributes_, &bound));
  TriggerMatch match = bound.Select("A1", record);
  ASSERT_TRUE(match);
  EXPECT_EQ(match.entry->hrg, "AA01A");
  EXPECT_FALSE(bound.Select("B2", record));
  EXPECT_EQ(bound.GroupsFor("B2"), nullptr);
}

TEST_F(StepBindingTest, AttributeListsNameTheFirstListMissing) {
  ReferenceData empty;
  AttributeLists attributes;
  std::string error;
  EXPECT_FALSE(BuildAttributeLists(empty, &attributes, &error));
  EXPECT_EQ(error, "AttributeLists could not bind code list \"Approach\"");
  EXPECT_FALSE(attributes.IsBuilt());
  EXPECT_TRUE(BuildAttributeLists(data_, &attributes, &error));
  EXPECT_TRUE(attributes.IsBuilt());
}

}  // namespace
}  // namespace tessel
