#include "apc/pbc_logic.h"

#include <gtest/gtest.h>

#include "step_store.h"

namespace tessel {
namespace {

using testing::StepStore;

class PBCLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A row for the blank code shows which runs look a blank diagnosis up at all.
    store_.Trigger("PBC1", "ICD", "A011", "PBC01A").Trigger("PBC1", "ICD", "", "PBC99Z");
    store_.Bind();
    ASSERT_TRUE(logic_.Prepare(store_.data(), &store_.attributes()));
  }

  StepStore store_;
  PBCLogic logic_;
};

TEST_F(PBCLogicTest, EpisodePbcFromThePrimaryDiagnosis) {
  struct Case {
    const char* what;
    StringList diagnoses;
    const char* pbc;
  };
  const Case cases[] = {
      {"primary selects a row", {"A011", "B022"}, "PBC01A"},
      {"only the primary counts", {"B022", "A011"}, "PBC02U1"},
      {"no diagnoses", {}, "PBC02U1"},
      {"a blank primary is still a diagnosis", {""}, "PBC99Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataRecord record;
    record.List("Diagnosis") = c.diagnoses;
    EXPECT_TRUE(logic_.RunEpisode(record));
    EXPECT_EQ(record.ItemText("PBC"), c.pbc);
  }
}

TEST_F(PBCLogicTest, EpisodeWithoutDiagnosisListGetsTheNoPbcCode) {
  DataRecord record;
  EXPECT_TRUE(logic_.RunEpisode(record));
  EXPECT_EQ(record.ItemText("PBC"), "PBC02U1");
  ASSERT_NE(record.FindList("Diagnosis"), nullptr);
}

TEST_F(PBCLogicTest, SpellPbcFromPDiag) {
  DataRecord spell;
  spell.SetItem("PDiag", "A011");
  spell.List("Diagnosis") = {"B022"};
  EXPECT_TRUE(logic_.RunSpell(spell));
  EXPECT_EQ(spell.ItemText("PBC"), "PBC01A");

  // An empty or absent PDiag is not looked up.
  DataRecord empty;
  empty.SetItem("PDiag", "");
  EXPECT_TRUE(logic_.RunSpell(empty));
  EXPECT_EQ(empty.ItemText("PBC"), "PBC02U1");
  DataRecord absent;
  EXPECT_TRUE(logic_.RunSpell(absent));
  EXPECT_EQ(absent.ItemText("PBC"), "PBC02U1");
  EXPECT_TRUE(absent.HasItem("PDiag"));
}

TEST_F(PBCLogicTest, AnExistingPbcStays) {
  DataRecord episode;
  episode.SetItem("PBC", "PBC77X");
  episode.List("Diagnosis") = {"A011"};
  logic_.RunEpisode(episode);
  EXPECT_EQ(episode.ItemText("PBC"), "PBC77X");

  DataRecord spell;
  spell.SetItem("PBC", "");
  logic_.RunSpell(spell);
  EXPECT_EQ(spell.ItemText("PBC"), "");
}

TEST(PBCLogicPrepare, UnpreparedDoesNothing) {
  StepStore store;
  store.EmptyTable("PBC1", "OPCS");
  store.Bind();
  PBCLogic logic;
  EXPECT_FALSE(logic.Prepare(store.data(), &store.attributes()));
  DataRecord record;
  EXPECT_FALSE(logic.RunEpisode(record));
  EXPECT_FALSE(logic.RunSpell(record));
  EXPECT_TRUE(record.items.empty());
  EXPECT_TRUE(record.lists.empty());
}

}  // namespace
}  // namespace tessel
