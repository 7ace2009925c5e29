#include "apc/bp_logic.h"

#include <gtest/gtest.h>

#include "step_store.h"

namespace tessel {
namespace {

using testing::StepStore;

class BPLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.ListValue("Knee", "W401", 1)
        .InListRule("KneeProcedure", "Procedure", "Knee")
        .Trigger("ABP1", "HRG7", "HN12A", "BP01", "", "KneeProcedure")
        .Trigger("ABP1", "HRG7", "HN12A", "BP02");
    store_.Bind();
    ASSERT_TRUE(logic_.Prepare(store_.data(), &store_.attributes()));
  }

  StepStore store_;
  BPLogic logic_;
};

TEST_F(BPLogicTest, AppendsTheSelectedCode) {
  DataRecord record;
  record.SetItem("HRG", "HN12A");
  record.List("Procedure") = {"W401"};
  record.List("BP") = {"BP00"};
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_EQ(*record.FindList("BP"), (StringList{"BP00", "BP01"}));
  EXPECT_EQ(record.ItemText("GateTriggerField"), "HRG7");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "0");

  DataRecord other;
  other.SetItem("HRG", "HN12A");
  EXPECT_TRUE(logic_.Run(other));
  EXPECT_EQ(*other.FindList("BP"), (StringList{"BP02"}));
}

TEST_F(BPLogicTest, HrgWithoutRowsSetsOnlyTheGate) {
  DataRecord record;
  record.SetItem("HRG", "AA22C");
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_FALSE(record.HasList("BP"));
  EXPECT_EQ(record.ItemText("GateTriggerField"), "HRG7");
}

TEST_F(BPLogicTest, EmptyHrgWritesNothing) {
  DataRecord empty;
  empty.SetItem("HRG", "");
  EXPECT_TRUE(logic_.Run(empty));
  EXPECT_EQ(empty.items.size(), 1u);
  EXPECT_TRUE(empty.lists.empty());

  DataRecord absent;
  EXPECT_TRUE(logic_.Run(absent));
  EXPECT_EQ(absent.items.size(), 1u);  // "HRG", read as a created empty item
  EXPECT_EQ(absent.ItemText("HRG"), "");
  EXPECT_FALSE(absent.HasItem("GateTriggerField"));
  EXPECT_TRUE(absent.lists.empty());
}

TEST(BPLogicPrepare, NeedsTheHrgTable) {
  StepStore store;
  store.EmptyTable("ABP1", "HRG");
  store.Bind();
  BPLogic logic;
  EXPECT_FALSE(logic.Prepare(store.data(), &store.attributes()));
  DataRecord record;
  record.SetItem("HRG", "HN12A");
  EXPECT_FALSE(logic.Run(record));
  EXPECT_EQ(record.items.size(), 1u);
}

}  // namespace
}  // namespace tessel
