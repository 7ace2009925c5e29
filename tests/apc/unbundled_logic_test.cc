#include "apc/unbundled_logic.h"

#include <gtest/gtest.h>

#include "step_store.h"

namespace tessel {
namespace {

using testing::Record;
using testing::StepStore;

const char* const kFirstTables[] = {"Uassess", "UChem1", "UChem2", "UDrugs", "URad"};
const char* const kSecondTables[] = {"URadiot1", "URadiot2", "Urehab", "URenal"};

// Every procedure table bound, holding only the rows a test adds.
void AddAllTables(StepStore& store, bool with_specialty_table = true) {
  for (const char* name : kFirstTables) store.EmptyTable(name, "OPCS");
  for (const char* name : kSecondTables) store.EmptyTable(name, "OPCS");
  if (with_specialty_table) store.EmptyTable("UNPCC", "TRETSPEF");
}

class UnbundledLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddAllTables(store_);
    store_.ListValue("Site", "Z942", 1)
        .ListValue("Approach", "Y534", 1)
        .ListValue("NeedsK22", "K22", 1)
        .InListRule("WithK22", "Procedure", "NeedsK22")
        .Trigger("UChem1", "OPCS", "X701", "UZ01Z", "UZ05")
        .Trigger("UChem2", "OPCS", "X702", "UZ01Z", "UZ06")
        .Trigger("UDrugs", "OPCS", "X703", "UZ01Z", "UZ02")
        .Trigger("UDrugs", "OPCS", "D1", "XD01Z")
        .Trigger("UDrugs", "OPCS", "D3", "XD03Z", "", "WithK22")
        .Trigger("URad", "OPCS", "A12+B34", "RD01A")
        .Trigger("Uassess", "OPCS", "R1", "VC01Z")   // first tables win over the second
        .Trigger("URadiot1", "OPCS", "R1", "SC99Z")
        .Trigger("URadiot1", "OPCS", "R2", "SC01Z")
        .Trigger("URadiot2", "OPCS", "R3+R4", "SC02Z")
        .Trigger("URenal", "OPCS", "K22", "LE01A")
        .Trigger("URenal", "OPCS", "K23", "UZ01Z", "UZ05")
        .Trigger("Urehab", "OPCS", "U501", "VC40Z")
        .Trigger("Urehab", "OPCS", "U502", "UZ01Z", "UZ05")
        .Trigger("UNPCC", "TRETSPEF", "315", "UNP1")
        .Trigger("UNPCC", "TRETSPEF", "999", "UZ01Z");
    store_.Bind();
    ASSERT_TRUE(logic_.Prepare(store_.data(), &store_.attributes(), &store_.code_delete()));
  }

  DataRecord Episode(StringList procedures, const char* specialty = "100") {
    DataRecord record = Record({{"TRETSPEF", specialty}});
    record.List("Procedure") = procedures;
    record.List("ProcedureOld") = std::move(procedures);
    return record;
  }

  StepStore store_;
  UnbundledLogic logic_;
};

TEST_F(UnbundledLogicTest, InvalidProcedureInAFirstTable) {
  DataRecord record = Episode({"X701", "Z942", "", "Y534", "B123"});
  EXPECT_FALSE(logic_.Run(record));
  ASSERT_EQ(record.errors.size(), 1u);
  const ErrorRecord& error = record.errors[0];
  EXPECT_EQ(error.field, "Procedure");
  EXPECT_EQ(error.value, "X701");
  EXPECT_EQ(error.index, "0");
  EXPECT_EQ(error.message, kMsgUZ05);
  EXPECT_EQ(error.section, kSectionEpisode);
  EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{"UZ01Z"}));
  // The code is blanked with the attribute codes after it; the next main code stays.
  EXPECT_EQ(*record.FindList("Procedure"), (StringList{"", "", "", "", "B123"}));
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "4");
}

TEST_F(UnbundledLogicTest, ErrorCodesOfUngroupableEntries) {
  struct Case {
    const char* code;
    int32_t message;  // kMsgNone: no error
  };
  const Case cases[] = {{"X701", kMsgUZ05}, {"X702", kMsgUZ06}, {"X703", kMsgNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    DataRecord record = Episode({"A011", c.code});
    EXPECT_FALSE(logic_.Run(record));
    EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{"UZ01Z"}));
    if (c.message == kMsgNone) {
      EXPECT_TRUE(record.errors.empty());
    } else {
      ASSERT_EQ(record.errors.size(), 1u);
      EXPECT_EQ(record.errors[0].message, c.message);
      EXPECT_EQ(record.errors[0].value, c.code);
      EXPECT_EQ(record.errors[0].index, "1");
    }
  }
}

TEST_F(UnbundledLogicTest, SecondTablesReportNoErrors) {
  DataRecord record = Episode({"K23"});
  EXPECT_FALSE(logic_.Run(record));
  EXPECT_TRUE(record.errors.empty());
  EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{"UZ01Z"}));
  EXPECT_EQ(*record.FindList("Procedure"), (StringList{""}));
}

TEST_F(UnbundledLogicTest, RehabilitationHrgIsCountedInDays) {
  struct Case {
    const char* days;  // nullptr: absent
    const char* expected;
  };
  const Case cases[] = {
      {"12", "VC40Z*12"}, {"1", "VC40Z*1"}, {"0", "VC40Z*1"},
      {"", "VC40Z*1"},    {nullptr, "VC40Z*1"}, {"007", "VC40Z*007"},  // the text as received
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days ? c.days : "absent");
    DataRecord record = Episode({"U501"});
    if (c.days) record.SetItem("REHABILITATIONDAYS", c.days);
    EXPECT_TRUE(logic_.Run(record));
    EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{c.expected}));
  }
}

TEST_F(UnbundledLogicTest, UngroupableRehabilitationHrgHasNoDayCount) {
  DataRecord record = Episode({"U502"});
  record.SetItem("REHABILITATIONDAYS", "12");
  EXPECT_FALSE(logic_.Run(record));
  EXPECT_TRUE(record.errors.empty());
  EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{"UZ01Z"}));
}

TEST_F(UnbundledLogicTest, OrderOfTheUnbundledHrgs) {
  struct Case {
    const char* what;
    StringList procedures;
    const char* specialty;
    StringList expected;
  };
  const Case cases[] = {
      {"specialty after the first procedure's first-table HRG",
       {"", "D1", "R2", "D1"}, "315", {"XD01Z", "UNP1", "SC01Z", "XD01Z"}},
      {"specialty before the first procedure's second-table HRG",
       {"R2", "D1"}, "315", {"UNP1", "SC01Z", "XD01Z"}},
      {"a first-table match is not looked up again in the second tables",
       {"R1"}, "315", {"VC01Z", "UNP1"}},
      {"specialty alone without procedures", {}, "315", {"UNP1"}},
      {"specialty alone when every procedure is blank", {"", ""}, "315", {"UNP1"}},
      {"same HRG twice is kept twice", {"D1", "D1"}, "100", {"XD01Z", "XD01Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataRecord record = Episode(c.procedures, c.specialty);
    EXPECT_TRUE(logic_.Run(record));
    EXPECT_EQ(*record.FindList("UnbundledHRG"), c.expected);
  }
}

TEST_F(UnbundledLogicTest, NothingFoundLeavesTheListAbsent) {
  DataRecord record = Episode({"A011", "B022"});
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_FALSE(record.HasList("UnbundledHRG"));
  EXPECT_EQ(*record.FindList("Procedure"), (StringList{"A011", "B022"}));
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "1");
}

TEST_F(UnbundledLogicTest, EpisodeWithoutProceduresGetsTheSpecialtyCheck) {
  DataRecord record;
  record.SetItem("TRETSPEF", "315");
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{"UNP1"}));
  ASSERT_NE(record.FindList("Procedure"), nullptr);
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
  EXPECT_FALSE(record.HasItem("GateTriggerPos"));

  DataRecord no_specialty;
  EXPECT_TRUE(logic_.Run(no_specialty));
  EXPECT_TRUE(no_specialty.HasItem("TRETSPEF"));
  EXPECT_FALSE(no_specialty.HasList("UnbundledHRG"));
}

TEST_F(UnbundledLogicTest, UngroupableSpecialtyHrgAddsNoError) {
  DataRecord record = Episode({"D1"}, "999");
  EXPECT_FALSE(logic_.Run(record));
  EXPECT_TRUE(record.errors.empty());
  EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{"XD01Z", "UZ01Z"}));
}

TEST_F(UnbundledLogicTest, MatchedCodesAreBlankedWithWhatTheRuleUsed) {
  // D3's entry needs K22 elsewhere in the list; deletion takes K22 along, so its own renal HRG
  // is not found.
  DataRecord record = Episode({"D3", "K22", "D1"});
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_EQ(*record.FindList("Procedure"), (StringList{"", "", ""}));
  EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{"XD03Z", "XD01Z"}));
}

TEST_F(UnbundledLogicTest, CombinedCodesAreKeptInProcedureOld) {
  DataRecord record = Episode({"A12+B34", "R3+R4", "D1"});
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{"RD01A", "SC02Z", "XD01Z"}));
  EXPECT_EQ(*record.FindList("ProcedureOld"),
            (StringList{"A12+B34", "R3+R4", "D1", "A12+B34", "R3+R4"}));
}

TEST(UnbundledLogicNoDeletion, UnpreparedDeletionBlanksNothing) {
  // Without code deletion a procedure can match a first and a second table: the specialty HRG
  // then sits between its two HRGs.
  StepStore store;
  AddAllTables(store);
  store.Trigger("UDrugs", "OPCS", "B1", "XD09Z")
      .Trigger("URadiot2", "OPCS", "B1", "SC09Z")
      .Trigger("UNPCC", "TRETSPEF", "315", "UNP1");
  store.Bind();
  CodeDeleteLogic unprepared;
  UnbundledLogic logic;
  ASSERT_TRUE(logic.Prepare(store.data(), &store.attributes(), &unprepared));
  DataRecord record = Record({{"TRETSPEF", "315"}});
  record.List("Procedure") = {"B1", "B1"};
  EXPECT_TRUE(logic.Run(record));
  EXPECT_EQ(*record.FindList("UnbundledHRG"),
            (StringList{"XD09Z", "UNP1", "SC09Z", "XD09Z", "SC09Z"}));
  EXPECT_EQ(*record.FindList("Procedure"), (StringList{"B1", "B1"}));
}

TEST(UnbundledLogicPrepare, SpecialtyTableIsOptional) {
  StepStore store;
  AddAllTables(store, /*with_specialty_table=*/false);
  store.Trigger("UDrugs", "OPCS", "D1", "XD01Z");
  store.Bind();
  UnbundledLogic logic;
  ASSERT_TRUE(logic.Prepare(store.data(), &store.attributes(), &store.code_delete()));
  DataRecord record = Record({{"TRETSPEF", "315"}});
  record.List("Procedure") = {"D1"};
  EXPECT_TRUE(logic.Run(record));
  EXPECT_EQ(*record.FindList("UnbundledHRG"), (StringList{"XD01Z"}));
}

TEST(UnbundledLogicPrepare, EveryProcedureTableIsRequired) {
  std::vector<std::pair<std::string, std::string>> required;
  for (const char* name : kFirstTables) required.emplace_back(name, "OPCS");
  for (const char* name : kSecondTables) required.emplace_back(name, "OPCS");
  // "UNPCC" present as a logic name, but filed under another trigger field.
  required.emplace_back("UNPCC", "TRETSPEF");
  for (std::size_t missing = 0; missing < required.size(); ++missing) {
    SCOPED_TRACE(required[missing].first);
    StepStore store;
    for (std::size_t i = 0; i < required.size(); ++i) {
      if (i != missing) {
        store.EmptyTable(required[i].first, required[i].second);
      } else {
        store.EmptyTable(required[i].first, "ICD");
      }
    }
    store.Bind();
    UnbundledLogic logic;
    EXPECT_FALSE(logic.Prepare(store.data(), &store.attributes(), &store.code_delete()));
    DataRecord record = Record({{"TRETSPEF", "315"}});
    EXPECT_FALSE(logic.Run(record));
    EXPECT_EQ(record.items.size(), 1u);
    EXPECT_TRUE(record.lists.empty());
  }
}

}  // namespace
}  // namespace tessel
