#include "apc/global_exception_logic.h"

#include <gtest/gtest.h>

#include "step_store.h"

namespace tessel {
namespace {

using testing::StepStore;

class GlobalExceptionLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.ListValue("Sex", "1", 1)
        .ListValue("Sex", "2", 2)
        .ListValue("Male", "1", 1)
        .InListRule("IsMale", "SEX", "Male")
        .InListRule("HasSex", "SEX", "Sex")
        .Trigger("Core5", "Default", "0", "UZ01Z", "", "IsMale")
        .Trigger("Core5", "Default", "0", "WH50A", "", "HasSex");
    store_.Bind();
    ASSERT_TRUE(logic_.Prepare(store_.data(), &store_.attributes()));
  }

  StepStore store_;
  GlobalExceptionLogic logic_;
};

TEST_F(GlobalExceptionLogicTest, ChapterUIsReportedAsAnError) {
  DataRecord record;
  record.SetItem("SEX", "1");
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_EQ(record.ItemText("ExceptHRG"), "UZ01Z");
  ASSERT_EQ(record.errors.size(), 1u);
  const ErrorRecord& error = record.errors[0];
  EXPECT_EQ(error.field, "EPISODE");
  EXPECT_EQ(error.value, "Global exception grouped to chaper U");
  EXPECT_EQ(error.index, "");
  EXPECT_EQ(error.message, kMsgFreeText);
  EXPECT_EQ(error.section, kSectionEpisode);
}

TEST_F(GlobalExceptionLogicTest, OtherHrgsAreProposedQuietly) {
  DataRecord record;
  record.SetItem("SEX", "2");
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_EQ(record.ItemText("ExceptHRG"), "WH50A");
  EXPECT_TRUE(record.errors.empty());

  DataRecord unmatched;
  unmatched.SetItem("SEX", "9");
  EXPECT_TRUE(logic_.Run(unmatched));
  EXPECT_FALSE(unmatched.HasItem("ExceptHRG"));
  EXPECT_TRUE(unmatched.errors.empty());
}

TEST(GlobalExceptionLogicPrepare, NeedsTheDefaultGroups) {
  StepStore store;
  store.EmptyTable("Core5", "Default");
  store.Bind();
  GlobalExceptionLogic logic;
  EXPECT_FALSE(logic.Prepare(store.data(), &store.attributes()));
  DataRecord record;
  EXPECT_FALSE(logic.Run(record));
  EXPECT_TRUE(record.items.empty());
}

}  // namespace
}  // namespace tessel
