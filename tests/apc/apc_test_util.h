// Helpers for the admitted patient care processor tests: the smallest complete set of table
// rows an APCProcessor prepares with, a valid episode to start cases from, and compact JSON
// renderings of errors, lists and items so expectations can be written out as exact text.
#ifndef TESSEL_TESTS_APC_APC_TEST_UTIL_H_
#define TESSEL_TESTS_APC_APC_TEST_UTIL_H_

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "record/data_record.h"
#include "record/message_table.h"
#include "support/record_text.h"
#include "support/table_fixture.h"

namespace tessel::testing {

inline std::string JsonText(std::string_view text) { return JsonQuoted(text); }

// An error as the response shows it inside an episode's list: free texts as the message, the
// section named always (so that a wrong section is visible in either list).
inline std::string ErrorText(const ErrorRecord& e) { return AnswerErrorText(e); }

inline std::string ErrorsText(const DataRecord& record) { return AnswerErrorsText(record); }

// "absent" for a missing list, else its elements as a JSON array.
inline std::string ListText(const DataRecord& record, std::string_view name) {
  const StringList* list = record.FindList(name);
  if (!list) return "absent";
  std::string out = "[";
  for (const Text& s : *list) {
    if (out.size() > 1) out += ",";
    out += JsonText(s);
  }
  return out + "]";
}

// The named single items as a JSON object, absent ones left out (as the response does).
inline std::string ItemsText(const DataRecord& record, std::initializer_list<const char*> names) {
  std::string out = "{";
  for (const char* name : names) {
    const Text* value = record.FindItem(name);
    if (!value) continue;
    if (out.size() > 1) out += ",";
    out += JsonText(name) + ":" + JsonText(*value);
  }
  return out + "}";
}

inline void AddRange(std::vector<std::string>* rows, std::string_view list, int from, int to) {
  for (int i = from; i <= to; ++i) rows->push_back(std::string(list) + "," + std::to_string(i));
}

// Every validation list, code list, logic name and trigger field the APC preparation binds,
// with rows that keep out of each other's way: one diagnosis ("I219" -> "EB10C", PBC
// "PBC10A"), nothing that selects on every record, and no rule that holds by accident.
inline TableRows CompleteAPCRows() {
  TableRows t;
  AddRange(&t.validation_lists, "Age", 0, 120);
  AddRange(&t.validation_lists, "EpiDur", 0, 500);
  AddRange(&t.validation_lists, "EPIORDER", 1, 99);
  for (const char* row :
       {"SEX,1", "SEX,2", "ADMISORC,19", "ADMIMETH,11", "ADMIMETH,21", "ADMIMETH,82",
        "DISDEST,19", "DISMETH,1", "MAINSPEF,300", "TRETSPEF,300", "TRETSPEF,315", "NEOCARE,8",
        "CLASSPAT,1", "CLASSPAT,2", "ICD,I219", "ICD,I10X", "ICD,J189", "ICD,R69X", "OPCS,K401",
        "OPCS,X352", "OPCS,X709", "OPCS,Y981", "OPCS,Z942"}) {
    t.validation_lists.push_back(row);
  }
  t.lists = {"Approach,Y532,1", "Site,Z942,1",    "ProcHier,K401,10", "ProcHier,Y981,1",
             "DiagHier,I219,9", "DiagHier,J189,6", "PNCO,Z515,1",     "MTPH,W461,5",
             "Emergency,21,1"};
  t.rules = {kTrueRuleRow, "NEVER,DataItemInList,NoSuchItem,1,1,0,Default",
             "EMERGENCY,DataItemInList,ADMIMETH,1,1,0,Emergency"};
  t.triggers = {
      "Core1,ICD,I219,TRUE,EB10C,,TRUE,",
      "Core1,ICD,J189,TRUE,DZ11V,,TRUE,",
      "Core1,ICD,R69X,TRUE,UZ01Z,,TRUE,UZ02",
      "Core1,OPCS,K401,TRUE,ED28C,,TRUE,",
      "Core1,OPCS,Y981,TRUE,UZ01Z,,TRUE,UZ05",
      "Core3,HRG6,JB01,TRUE,JB01A,,TRUE,",
      "Core4,ICD,S7200,TRUE,VA02Z,,NEVER,",
      "Core4,OPCS,W461,TRUE,VA01Z,,TRUE,",
      "Core5,Default,0,TRUE,PB03Z,,NEVER,",
      "Core7,Default,0,TRUE,JB01Z,,NEVER,JB01",
      "PBC1,ICD,I219,TRUE,PBC10A,,TRUE,",
      "ABP1,HRG7,ED28C,EMERGENCY,BP07,,TRUE,",
      "Uassess,OPCS,U542,TRUE,VC40Z,,TRUE,",
      "UChem1,OPCS,X352,TRUE,SB12Z,,TRUE,",
      "UChem1,OPCS,X709,TRUE,UZ01Z,,TRUE,UZ05",
      "UChem2,OPCS,X384,TRUE,SB11Z,,TRUE,",
      "UDrugs,OPCS,X292,TRUE,XD01Z,,TRUE,",
      "URad,OPCS,U051,TRUE,RD20A,,TRUE,",
      "UNPCC,TRETSPEF,422,TRUE,XA03Z,,TRUE,",
      "URadiot1,OPCS,X654,TRUE,SC07Z,,TRUE,",
      "URadiot2,OPCS,Y912,TRUE,SC51Z,,TRUE,",
      "Urehab,OPCS,U502,TRUE,VC04Z,,TRUE,",
      "URenal,OPCS,X403,TRUE,LD01A,,TRUE,",
      "USPC1,TRETSPEF,315,TRUE,SD01A,,TRUE,",
      "USPC3,SPC,SPC3,TRUE,SD03A,,NEVER,",
  };
  return t;
}

// Removes every row of `rows` that begins with `prefix`.
inline void RemoveRows(std::vector<std::string>* rows, std::string_view prefix) {
  rows->erase(std::remove_if(rows->begin(), rows->end(),
                             [&](const std::string& row) {
                               return std::string_view(row).substr(0, prefix.size()) == prefix;
                             }),
              rows->end());
}

// An episode that passes every check and groups to "EB10C" with the complete rows.
inline DataRecord ValidEpisode(std::string_view id) {
  DataRecord e;
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Age", "67"}, {"SEX", "1"}, {"ADMISORC", "19"}, {"ADMIMETH", "21"},
           {"DISDEST", "19"}, {"DISMETH", "1"}, {"MAINSPEF", "300"}, {"TRETSPEF", "300"},
           {"NEOCARE", "8"}, {"EpiDur", "3"}, {"CLASSPAT", "1"}, {"PROCODET", "RXX"}}) {
    e.SetItem(name, value);
  }
  e.SetItem("Id", id);
  e.List("Diagnosis") = {"I219"};
  e.List("Procedure");
  return e;
}

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_APC_APC_TEST_UTIL_H_
