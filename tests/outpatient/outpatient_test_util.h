// Helpers shared by the outpatient and emergency tests: the rows every store of these methods
// needs before a test adds its own, and an episode written out as the response would write it
// (keys in order, absent items left out), so expected answers can be given as exact text.
#ifndef TESSEL_TESTS_OUTPATIENT_OUTPATIENT_TEST_UTIL_H_
#define TESSEL_TESTS_OUTPATIENT_OUTPATIENT_TEST_UTIL_H_

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "method/mode_processor.h"
#include "record/data_record.h"
#include "record/field_kind_table.h"
#include "record/message_table.h"
#include "support/record_text.h"
#include "support/table_fixture.h"

namespace tessel::testing {

inline std::string JsonString(const std::string& text) { return JsonQuoted(text); }

// The section is left out: these tests do not look at it.
inline std::string ErrorsJson(const DataRecord& record) {
  return AnswerErrorsText(record, SectionShown::kNo);
}

// "Success", "Errors" when there are any, then each of `names` that the record holds.
inline std::string EpisodeJson(const DataRecord& record, const FieldList& names) {
  std::string out = std::string("{\"Success\":") + (record.success ? "true" : "false");
  if (!record.errors.empty()) out += ",\"Errors\":" + ErrorsJson(record);
  for (const std::string& name : names) {
    if (LookupFieldKind(name) == FieldKind::kSingle) {
      if (const Text* text = record.FindItem(name)) {
        out += "," + JsonString(name) + ":" + JsonString(text->str());
      }
    } else if (LookupFieldKind(name) == FieldKind::kList) {
      if (const StringList* list = record.FindList(name)) {
        out += "," + JsonString(name) + ":[";
        for (std::size_t i = 0; i < list->size(); ++i) {
          out += (i ? "," : "") + JsonString((*list)[i].str());
        }
        out += "]";
      }
    }
  }
  return out + "}";
}

// A list item as text, e.g. ["A","","B"]; "absent" when the record lacks it.
inline std::string ListJson(const DataRecord& record, const char* name) {
  const StringList* list = record.FindList(name);
  if (!list) return "absent";
  std::string out = "[";
  for (std::size_t i = 0; i < list->size(); ++i) {
    out += (i ? "," : "") + JsonString((*list)[i].str());
  }
  return out + "]";
}

inline DataRecord MakeRecord(std::initializer_list<std::pair<const char*, const char*>> items,
                             std::initializer_list<std::pair<const char*, StringList>> lists = {}) {
  DataRecord record;
  for (const auto& [name, text] : items) record.SetItem(name, text);
  for (const auto& [name, list] : lists) record.List(name) = list;
  return record;
}

inline void Append(std::vector<std::string>* rows, std::initializer_list<const char*> more) {
  rows->insert(rows->end(), more.begin(), more.end());
}

// A trigger row that needs no condition: "TRUE" as both group and entry rule.
inline std::string TriggerRow(const std::string& logic, const std::string& field,
                              const std::string& code, const std::string& hrg,
                              const std::string& error = "", const std::string& entry_rule = "TRUE") {
  return logic + "," + field + "," + code + "," + entry_rule + "," + hrg + ",," + "TRUE," + error;
}

// What a non-admitted consultations store needs to prepare: the attribute and hierarchy lists,
// the rule that always holds, one row binding each logic and field the method looks up, and
// the validation lists with a few codes. The binding rows use the code "Z999", which no
// test groups.
inline TableRows NacRows() {
  TableRows rows;
  rows.rules = {kTrueRuleRow};
  rows.lists = {"Approach,Y532,1", "Site,Z942,1", "ProcHier,Z999,0"};
  for (const char* logic : {"Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1",
                            "URadiot2", "Urehab", "URenal", "Core1"}) {
    rows.triggers.push_back(TriggerRow(logic, "OPCS", "Z999", "ZZ99Z"));
  }
  rows.triggers.push_back(TriggerRow("Core1", "ICD", "Z999", "ZZ99Z"));
  rows.triggers.push_back(TriggerRow("USPC2", "TRETSPEF", "Z999", "ZZ99Z"));
  rows.triggers.push_back(TriggerRow("Core5", "Default", "Z999", "ZZ99Z"));
  rows.triggers.push_back(TriggerRow("Core6", "MAINSPEF", "Z999", "ZZ99Z"));
  rows.validation_lists = {"Age,40", "Age,8",        "SEX,1",       "SEX,2",       "MAINSPEF,100",
                           "MAINSPEF,300", "MAINSPEF,315", "TRETSPEF,100", "TRETSPEF,300",
                           "TRETSPEF,315", "FIRSTATT,1",   "FIRSTATT,2",   "FIRSTATT,3",
                           "FIRSTATT,4",   "OPCS,Z999"};
  return rows;
}

// What an emergency medicine store needs to prepare, with the same conventions.
inline TableRows EmRows() {
  TableRows rows;
  rows.rules = {kTrueRuleRow};
  rows.lists = {"Approach,Y532,1", "Site,Z942,1"};
  rows.triggers = {TriggerRow("EM", "Combination", "Z999", "ZZ99Z"),
                   TriggerRow("EM", "AEPatGroup", "Z999", "ZZ99Z")};
  rows.validation_lists = {"Age,40", "Age,8", "AEPatGroup,10", "AEPatGroup,70",
                           "AEPatGroup,80"};
  for (const char* code : {"01", "02", "05", "06", "12", "24"}) {
    rows.validation_lists.push_back(std::string("Invest,") + code);
  }
  for (const char* code : {"01", "05", "12", "13", "99"}) {
    rows.validation_lists.push_back(std::string("Treat,") + code);
  }
  return rows;
}

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_OUTPATIENT_OUTPATIENT_TEST_UTIL_H_
