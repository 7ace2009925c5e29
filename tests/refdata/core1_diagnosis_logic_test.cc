#include "refdata/core1_diagnosis_logic.h"

#include <string>

#include <gtest/gtest.h>

#include "record/message_table.h"
#include "support/table_fixture.h"

namespace tessel {
namespace {

using testing::LoadTables;
using testing::TableRows;

TableRows DiagnosisRows() {
  TableRows rows;
  rows.lists = {"Approach,Y761,1", "Site,Z942,1", "NoCodes,QQQQ,1"};
  rows.rules = {testing::kTrueRuleRow, "NEVER,DataItemInList,Diagnosis,1,99,0,NoCodes"};
  rows.triggers = {
      "Core1,ICD,R69X,TRUE,UZ01Z,,TRUE,UZ02",  "Core1,ICD,R001,TRUE,UZ01Z,,TRUE,UZ01",
      "Core1,ICD,R003,TRUE,UZ01Z,,TRUE,UZ03",  "Core1,ICD,R004,TRUE,UZ01Z,,TRUE,UZ04",
      "Core1,ICD,R015,TRUE,UZ01Z,,TRUE,UZ15",  "Core1,ICD,R099,TRUE,UZ01Z,,TRUE,UZ99",
      "Core1,ICD,R000,TRUE,UZ01Z,,TRUE,",      "Core1,ICD,A000,TRUE,FZ36A,,TRUE,UZ01",
      "Core1,ICD,B000,NEVER,FZ37A,,TRUE,",
  };
  return rows;
}

class Core1DiagnosisLogicTest : public ::testing::Test {
 protected:
  Core1DiagnosisLogicTest() {
    LoadTables(DiagnosisRows(), &data_);
    EXPECT_TRUE(attributes_.Build(data_));
    EXPECT_TRUE(logic_.Prepare(data_, &attributes_));
  }

  DataRecord Run(StringList diagnoses, bool expected_result = true) {
    DataRecord record;
    record.lists["Diagnosis"] = std::move(diagnoses);
    EXPECT_EQ(logic_.Run(record), expected_result);
    return record;
  }

  ReferenceData data_;
  AttributeLists attributes_;
  Core1DiagnosisLogic logic_;
};

TEST_F(Core1DiagnosisLogicTest, ChapterUEntryReportsItsError) {
  DataRecord record = Run({"R69X", "A000"});
  EXPECT_EQ(record.ItemText("DiagHRG"), "UZ01Z");
  EXPECT_EQ(record.ItemText("HRG_ERROR"), "UZ02");
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Diagnosis");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "0");
  ASSERT_EQ(record.errors.size(), 1u);
  const ErrorRecord& error = record.errors[0];
  EXPECT_EQ(error.field, "Diagnosis");
  EXPECT_EQ(error.value, "R69X");
  EXPECT_EQ(error.index, "0");
  EXPECT_EQ(error.message, kMsgUZ02);
  EXPECT_EQ(error.section, kSectionEpisode);
  EXPECT_STREQ(MessageText(error.message), "UZ02 - Poorly Coded Primary Diagnosis");
}

TEST_F(Core1DiagnosisLogicTest, EachDiagnosisErrorCodeHasItsMessage) {
  struct Case {
    const char* code;
    const char* error_code;
    int32_t message;  // kMsgNone: no error added
  };
  const Case cases[] = {
      {"R001", "UZ01", kMsgUZ01}, {"R003", "UZ03", kMsgUZ03}, {"R004", "UZ04", kMsgUZ04},
      {"R015", "UZ15", kMsgUZ15}, {"R099", "UZ99", kMsgNone}, {"R000", "", kMsgNone},
  };
  for (const Case& c : cases) {
    DataRecord record = Run({c.code});
    EXPECT_EQ(record.ItemText("HRG_ERROR"), c.error_code) << c.code;
    EXPECT_TRUE(record.HasItem("HRG_ERROR")) << c.code;
    if (c.message == kMsgNone) {
      EXPECT_TRUE(record.errors.empty()) << c.code;
    } else {
      ASSERT_EQ(record.errors.size(), 1u) << c.code;
      EXPECT_EQ(record.errors[0].message, c.message) << c.code;
      EXPECT_EQ(record.errors[0].value, c.code);
    }
  }
}

TEST_F(Core1DiagnosisLogicTest, HrgOutsideChapterUAddsNoError) {
  DataRecord record = Run({"A000"});
  EXPECT_EQ(record.ItemText("DiagHRG"), "FZ36A");
  EXPECT_FALSE(record.HasItem("HRG_ERROR"));
  EXPECT_TRUE(record.errors.empty());
}

TEST_F(Core1DiagnosisLogicTest, EarlierDiagHrgIsKept) {
  DataRecord record;
  record.lists["Diagnosis"] = {"R69X"};
  record.SetItem("DiagHRG", "AA11A");
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_EQ(record.ItemText("DiagHRG"), "AA11A");
  // The chapter U error of the entry is still reported.
  EXPECT_EQ(record.ItemText("HRG_ERROR"), "UZ02");
  EXPECT_EQ(record.errors.size(), 1u);
}

TEST_F(Core1DiagnosisLogicTest, UnknownOrUnselectedDiagnosisSetsOnlyTheGate) {
  for (const char* code : {"Q999", "B000"}) {
    DataRecord record = Run({code});
    EXPECT_FALSE(record.HasItem("DiagHRG")) << code;
    EXPECT_FALSE(record.HasItem("HRG_ERROR")) << code;
    EXPECT_EQ(record.ItemText("GateTriggerField"), "Diagnosis") << code;
    EXPECT_EQ(record.ItemText("GateTriggerPos"), "0") << code;
    EXPECT_TRUE(record.errors.empty()) << code;
  }
}

TEST_F(Core1DiagnosisLogicTest, NoDiagnosisWritesNothing) {
  DataRecord empty = Run({}, false);
  EXPECT_TRUE(empty.items.empty());

  DataRecord absent;
  EXPECT_FALSE(logic_.Run(absent));
  EXPECT_TRUE(absent.HasList("Diagnosis"));
  EXPECT_TRUE(absent.items.empty());
}

TEST(Core1DiagnosisPrepareTest, NeedsTheBindingAndBuiltAttributeLists) {
  ReferenceData data;
  TableRows rows = DiagnosisRows();
  LoadTables(rows, &data);
  AttributeLists unbuilt;
  Core1DiagnosisLogic logic;
  EXPECT_FALSE(logic.Prepare(data, &unbuilt));
  EXPECT_FALSE(logic.IsPrepared());
  DataRecord record;
  record.lists["Diagnosis"] = {"R69X"};
  EXPECT_FALSE(logic.Run(record));
  EXPECT_TRUE(record.items.empty());

  rows.triggers = {"Core1,OPCS,A011,TRUE,FZ36A,,TRUE,"};
  ReferenceData without_icd;
  LoadTables(rows, &without_icd);
  AttributeLists attributes;
  ASSERT_TRUE(attributes.Build(without_icd));
  EXPECT_FALSE(logic.Prepare(without_icd, &attributes));
}

}  // namespace
}  // namespace tessel
