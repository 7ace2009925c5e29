#include "apc/spc_logic.h"

#include <gtest/gtest.h>

#include "step_store.h"

namespace tessel {
namespace {

using testing::Record;
using testing::StepStore;

// Specialty 315 gives SD01A, 316 the "none" HRG UZ99; every other specialty falls back to the
// fixed key SPC3, which gives SD03A, or UZ99 for specialty 317 through its rule.
class SPCLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.ListValue("Specialty317", "317", 1)
        .InListRule("Is317", "TRETSPEF", "Specialty317")
        .Trigger("USPC1", "TRETSPEF", "315", "SD01A")
        .Trigger("USPC1", "TRETSPEF", "316", "UZ99")
        .Trigger("USPC3", "SPC", "SPC3", "UZ99", "", "Is317")
        .Trigger("USPC3", "SPC", "SPC3", "SD03A");
    store_.Bind();
    ASSERT_TRUE(logic_.Prepare(store_.data(), &store_.attributes(), &store_.code_delete()));
  }

  StepStore store_;
  SPCLogic logic_;
};

TEST_F(SPCLogicTest, HrgCountedInSpcDays) {
  struct Case {
    const char* specialty;
    const char* days;  // nullptr: absent
    StringList expected;
  };
  const Case cases[] = {
      {"315", "5", {"SD01A*5"}},
      {"315", "0", {"SD01A*1"}},
      {"315", "", {"SD01A*1"}},
      {"315", nullptr, {"SD01A*1"}},
      {"100", "3", {"SD03A*3"}},  // no specialty row: the fixed key
      {"316", "5", {}},           // "none" from the specialty: no fallback
      {"317", "5", {}},           // "none" from the fixed key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.specialty) + "/" + (c.days ? c.days : "absent"));
    DataRecord record = Record({{"TRETSPEF", c.specialty}});
    if (c.days) record.SetItem("SPCDAYS", c.days);
    EXPECT_TRUE(logic_.Run(record));
    const StringList* unbundled = record.FindList("UnbundledHRG");
    EXPECT_EQ(unbundled ? *unbundled : StringList{}, c.expected);
    EXPECT_EQ(unbundled != nullptr, !c.expected.empty());
  }
}

TEST_F(SPCLogicTest, AppendsAfterEarlierHrgsAndTouchesNothingElse) {
  DataRecord record = Record({{"TRETSPEF", "315"}, {"SPCDAYS", "12"}});
  record.List("UnbundledHRG") = {"XD01Z"};
  record.List("Procedure") = {"D1"};
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{"XD01Z", "SD01A*12"}));
  EXPECT_EQ(*record.FindList("Procedure"), (StringList{"D1"}));
  EXPECT_FALSE(record.HasItem("GateTriggerField"));
  EXPECT_TRUE(record.errors.empty());
}

TEST_F(SPCLogicTest, AbsentSpecialtyIsReadAsEmpty) {
  DataRecord record;
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_TRUE(record.HasItem("TRETSPEF"));
  EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{"SD03A*1"}));
}

TEST(SPCLogicPrepare, NeedsBothTables) {
  StepStore only_specialty;
  only_specialty.EmptyTable("USPC1", "TRETSPEF").EmptyTable("USPC3", "TRETSPEF");
  only_specialty.Bind();
  StepStore only_fixed;
  only_fixed.EmptyTable("USPC3", "SPC");
  only_fixed.Bind();
  SPCLogic logic;
  EXPECT_FALSE(logic.Prepare(only_specialty.data(), &only_specialty.attributes(),
                             &only_specialty.code_delete()));
  EXPECT_FALSE(
      logic.Prepare(only_fixed.data(), &only_fixed.attributes(), &only_fixed.code_delete()));
  DataRecord record = Record({{"TRETSPEF", "315"}});
  EXPECT_FALSE(logic.Run(record));
  EXPECT_TRUE(record.lists.empty());
}

}  // namespace
}  // namespace tessel
