#include "method/episode_validator.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/record_text.h"

namespace tessel {
namespace {

// Errors as the record holds them, without the message texts: one object per error.
std::string ErrorsText(const DataRecord& record) { return testing::StoredErrorsText(record); }

// Every item and list of the record, sorted by name, so absent and empty stay apart.
std::string StateText(const DataRecord& record) {
  std::vector<std::string> parts;
  for (const auto& [name, text] : record.items) parts.push_back(name + "=\"" + text + "\"");
  for (const auto& [name, elements] : record.lists) {
    std::string part = name + "=[";
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i) part += ",";
      part += "\"" + elements[i] + "\"";
    }
    parts.push_back(part + "]");
  }
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

ValidationLists SampleLists() {
  ValidationLists lists;
  lists["Sex"] = {"1", "2"};
  lists["Codes"] = {"A01", "B02"};
  lists["WideCodes"] = {"A01", "ABCDEFGHIJ"};           // one too long to pack in a word
  lists["LongCodes"] = {"A01", "0123456789ABCDEFGH"};   // one too long for a pair of words
  return lists;
}

struct FieldArgs {
  const char* name;
  const char* list;
  bool allow_blank;
  const char* default_value = "";
  const char* error_field = "";
  const char* flag_field = "";
};

struct Case {
  const char* title;
  FieldArgs field;
  std::vector<std::pair<std::string, std::string>> items;
  std::vector<std::pair<std::string, StringList>> lists;
  bool expect_ok;
  const char* expect_errors;
  const char* expect_state;
};

const Case kCases[] = {
    {"single absent, blank not allowed: added empty",
     {"SEX", "Sex", false}, {}, {}, false,
     R"([{"Field":"SEX","Value":"","Index":"","Message":2,"Section":0}])", R"(SEX="")"},
    {"single empty, blank not allowed: left as it was",
     {"SEX", "Sex", false}, {{"SEX", ""}}, {}, false,
     R"([{"Field":"SEX","Value":"","Index":"","Message":2,"Section":0}])", R"(SEX="")"},
    {"single absent, no default applied to a blank",
     {"SEX", "Sex", false, "1", "", "SexFlag"}, {}, {}, false,
     R"([{"Field":"SEX","Value":"","Index":"","Message":2,"Section":0}])", R"(SEX="")"},
    {"single absent, blank allowed: nothing added",
     {"SEX", "Sex", true}, {}, {}, true, "[]", ""},
    {"single empty, blank allowed",
     {"SEX", "Sex", true}, {{"SEX", ""}}, {}, true, "[]", R"(SEX="")"},
    {"single valid", {"SEX", "Sex", false}, {{"SEX", "2"}}, {}, true, "[]", R"(SEX="2")"},
    {"single compared case-sensitively",
     {"SEX", "Codes", false}, {{"SEX", "a01"}}, {}, false,
     R"([{"Field":"SEX","Value":"a01","Index":"","Message":3,"Section":0}])", R"(SEX="a01")"},
    {"single invalid: error keeps the value, default and flag applied",
     {"SEX", "Sex", false, "1", "", "SexFlag"}, {{"SEX", "9"}}, {}, false,
     R"([{"Field":"SEX","Value":"9","Index":"","Message":3,"Section":0}])",
     R"(SEX="1" SexFlag="F")"},
    {"single invalid: an existing flag item is left alone",
     {"SEX", "Sex", true, "1", "", "SexFlag"}, {{"SEX", "9"}, {"SexFlag", "X"}}, {}, false,
     R"([{"Field":"SEX","Value":"9","Index":"","Message":3,"Section":0}])",
     R"(SEX="1" SexFlag="X")"},
    {"single invalid without default: value kept",
     {"SEX", "Sex", false}, {{"SEX", "9"}}, {}, false,
     R"([{"Field":"SEX","Value":"9","Index":"","Message":3,"Section":0}])", R"(SEX="9")"},
    {"single error field names the invalid value",
     {"SEX", "Sex", false, "", "Gender"}, {{"SEX", "9"}}, {}, false,
     R"([{"Field":"Gender","Value":"9","Index":"","Message":3,"Section":0}])", R"(SEX="9")"},
    {"single error field names the blank value, item added under the real name",
     {"SEX", "Sex", false, "", "Gender"}, {}, {}, false,
     R"([{"Field":"Gender","Value":"","Index":"","Message":2,"Section":0}])", R"(SEX="")"},
    {"single without a list accepts any value",
     {"SEX", "", false}, {{"SEX", "anything"}}, {}, true, "[]", R"(SEX="anything")"},
    {"single without a list still rejects a blank",
     {"SEX", "", false}, {}, {}, false,
     R"([{"Field":"SEX","Value":"","Index":"","Message":2,"Section":0}])", R"(SEX="")"},
    {"a single name is not looked for among the lists",
     {"SEX", "Sex", false}, {}, {{"SEX", {"1"}}}, false,
     R"([{"Field":"SEX","Value":"","Index":"","Message":2,"Section":0}])",
     R"(SEX="" SEX=["1"])"},
    {"list valid, empty, invalid with blanks allowed: one error at 2",
     {"Diagnosis", "Codes", true}, {}, {{"Diagnosis", {"A01", "", "Z99"}}}, false,
     R"([{"Field":"Diagnosis","Value":"Z99","Index":"2","Message":3,"Section":0}])",
     R"(Diagnosis=["A01","","Z99"])"},
    {"list valid, empty, invalid with blanks not allowed: errors at 1 and 2",
     {"Diagnosis", "Codes", false}, {}, {{"Diagnosis", {"A01", "", "Z99"}}}, false,
     R"([{"Field":"Diagnosis","Value":"","Index":"1","Message":3,"Section":0},)"
     R"({"Field":"Diagnosis","Value":"Z99","Index":"2","Message":3,"Section":0}])",
     R"(Diagnosis=["A01","","Z99"])"},
    {"list invalid elements replaced by the default, errors keep the originals",
     {"Diagnosis", "Codes", false, "B02"}, {}, {{"Diagnosis", {"Z98", "A01", "Z99"}}}, false,
     R"([{"Field":"Diagnosis","Value":"Z98","Index":"0","Message":3,"Section":0},)"
     R"({"Field":"Diagnosis","Value":"Z99","Index":"2","Message":3,"Section":0}])",
     R"(Diagnosis=["B02","A01","B02"])"},
    {"list of codes up to two words long: valid, then invalid at 1",
     {"Procedure", "WideCodes", false}, {}, {{"Procedure", {"ABCDEFGHIJ", "ABCDEFGHIK"}}},
     false, R"([{"Field":"Procedure","Value":"ABCDEFGHIK","Index":"1","Message":3,"Section":0}])",
     R"(Procedure=["ABCDEFGHIJ","ABCDEFGHIK"])"},
    {"list of longer codes: valid, then invalid at 1",
     {"Procedure", "LongCodes", true}, {}, {{"Procedure", {"0123456789ABCDEFGH", "A0"}}},
     false, R"([{"Field":"Procedure","Value":"A0","Index":"1","Message":3,"Section":0}])",
     R"(Procedure=["0123456789ABCDEFGH","A0"])"},
    {"list absent, required: blank at index 0, empty list added",
     {"Diagnosis", "Codes", false}, {}, {}, false,
     R"([{"Field":"Diagnosis","Value":"","Index":"0","Message":2,"Section":0}])",
     R"(Diagnosis=[])"},
    {"list present but empty, required: no error",
     {"Diagnosis", "Codes", false}, {}, {{"Diagnosis", {}}}, true, "[]", R"(Diagnosis=[])"},
    {"list absent, blanks allowed: nothing added",
     {"Diagnosis", "Codes", true}, {}, {}, true, "[]", ""},
    {"list without a list accepts every element, blanks too",
     {"Diagnosis", "", false}, {}, {{"Diagnosis", {"", "x"}}}, true, "[]",
     R"(Diagnosis=["","x"])"},
    {"list ignores the error field and the flag field",
     {"Diagnosis", "Codes", false, "", "DiagField", "DiagFlag"}, {},
     {{"Diagnosis", {"Z99"}}}, false,
     R"([{"Field":"Diagnosis","Value":"Z99","Index":"0","Message":3,"Section":0}])",
     R"(Diagnosis=["Z99"])"},
    {"a name of unknown kind is skipped",
     {"Renal", "Sex", false}, {{"Renal", "9"}}, {}, true, "[]", R"(Renal="9")"},
};

TEST(EpisodeValidatorTest, OneDefinitionCases) {
  const ValidationLists lists = SampleLists();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.title);
    EpisodeValidator validator(lists);
    ASSERT_TRUE(validator.AddField(c.field.name, c.field.list, c.field.allow_blank,
                                   c.field.default_value, c.field.error_field,
                                   c.field.flag_field));
    DataRecord record;
    for (const auto& [name, text] : c.items) record.SetItem(name, text);
    for (const auto& [name, elements] : c.lists) record.List(name) = elements;
    EXPECT_EQ(validator.Validate(record), c.expect_ok);
    EXPECT_EQ(ErrorsText(record), c.expect_errors);
    EXPECT_EQ(StateText(record), c.expect_state);
  }
}

TEST(EpisodeValidatorTest, AddFieldWithUnknownListAddsNothing) {
  const ValidationLists lists = SampleLists();
  EpisodeValidator validator(lists);
  EXPECT_FALSE(validator.AddField("SEX", "NoSuchList", false));
  EXPECT_TRUE(validator.fields().empty());

  // The field is then simply not checked.
  DataRecord record;
  EXPECT_TRUE(validator.Validate(record));
  EXPECT_EQ(StateText(record), "");
}

TEST(EpisodeValidatorTest, AddFieldRecordsKindListAndDefaults) {
  const ValidationLists lists = SampleLists();
  EpisodeValidator validator(lists);
  ASSERT_TRUE(validator.AddField("SEX", "Sex", true));
  ASSERT_TRUE(validator.AddField("Diagnosis", "", false, "A01", "D", "F"));
  ASSERT_TRUE(validator.AddField("Renal", "Codes", false));
  ASSERT_EQ(validator.fields().size(), 3u);

  const FieldDefinition& sex = validator.fields()[0];
  EXPECT_EQ(sex.kind, FieldKind::kSingle);
  EXPECT_EQ(sex.valid_values, &lists.at("Sex"));
  EXPECT_TRUE(sex.default_value.empty() && sex.error_field.empty() && sex.flag_field.empty());

  const FieldDefinition& diagnosis = validator.fields()[1];
  EXPECT_EQ(diagnosis.kind, FieldKind::kList);
  EXPECT_EQ(diagnosis.valid_values, nullptr);
  EXPECT_EQ(diagnosis.default_value, "A01");

  EXPECT_EQ(validator.fields()[2].kind, FieldKind::kUnknown);
}

TEST(EpisodeValidatorTest, ReportsEveryFailureInDefinitionOrder) {
  const ValidationLists lists = SampleLists();
  EpisodeValidator validator(lists);
  ASSERT_TRUE(validator.AddField("Diagnosis", "Codes", false));
  ASSERT_TRUE(validator.AddField("SEX", "Sex", false, "1"));
  ASSERT_TRUE(validator.AddField("Age", "", false));
  ASSERT_TRUE(validator.AddField("MAINSPEF", "Codes", true));

  DataRecord record;
  record.SetItem("SEX", "X");
  record.SetItem("MAINSPEF", "A01");
  record.SetItem("Age", "40");
  record.List("Diagnosis") = {"B02", "C03"};
  EXPECT_FALSE(validator.Validate(record));
  EXPECT_EQ(ErrorsText(record),
            R"([{"Field":"Diagnosis","Value":"C03","Index":"1","Message":3,"Section":0},)"
            R"({"Field":"SEX","Value":"X","Index":"","Message":3,"Section":0}])");

  // Running again sees the repaired value and reports only what is still wrong, adding to the
  // errors already there.
  EXPECT_FALSE(validator.Validate(record));
  EXPECT_EQ(record.errors.size(), 3u);
  EXPECT_EQ(record.errors[2].field, "Diagnosis");
}

TEST(EpisodeValidatorTest, ResultCountsOnlyErrorsOfThisCall) {
  const ValidationLists lists = SampleLists();
  EpisodeValidator validator(lists);
  ASSERT_TRUE(validator.AddField("SEX", "Sex", false));
  DataRecord record;
  record.SetItem("SEX", "1");
  record.AddError(ErrorRecord::Make("Other", "x", kMsgInvalid, kSectionEpisode));
  EXPECT_TRUE(validator.Validate(record));
  EXPECT_EQ(record.errors.size(), 1u);
}

// Lists of a full table set's size have their slots asked for before their codes are checked;
// the answers are those of any list: packed in words, in word pairs (a code of ten bytes), or
// kept as strings (a code past fifteen bytes), with blanks, wrong codes and overlong texts.
TEST(EpisodeValidatorTest, ListsLargeEnoughToBeAskedForAheadAnswerAlike) {
  const std::string kWide = "A123456789";
  const std::string kLong = "A1234567890123456";
  ValidationLists lists;
  for (int number = 0; number < 3000; ++number) {
    const std::string code = "A" + std::to_string(number);
    for (const char* name : {"Short", "Wide", "Long"}) lists[name].insert(code);
  }
  lists["Wide"].insert(kWide);
  lists["Long"].insert(kLong);
  for (const char* name : {"Short", "Wide", "Long"}) {
    SCOPED_TRACE(name);
    EpisodeValidator validator(lists);
    ASSERT_TRUE(validator.AddField("Diagnosis", name, true));
    EXPECT_TRUE(validator.fields().front().prefetch_values);
    DataRecord record;
    record.List("Diagnosis") = {"A7", "", "A3000", kWide, kLong, "A2999", "A12345678901234567890"};
    EXPECT_FALSE(validator.Validate(record));
    std::string expected =
        R"([{"Field":"Diagnosis","Value":"A3000","Index":"2","Message":3,"Section":0},)";
    if (std::string(name) != "Wide") {
      expected += R"({"Field":"Diagnosis","Value":")" + kWide +
                  R"(","Index":"3","Message":3,"Section":0},)";
    }
    if (std::string(name) != "Long") {
      expected += R"({"Field":"Diagnosis","Value":")" + kLong +
                  R"(","Index":"4","Message":3,"Section":0},)";
    }
    expected += R"({"Field":"Diagnosis","Value":"A12345678901234567890","Index":"6",)"
                R"("Message":3,"Section":0}])";
    EXPECT_EQ(ErrorsText(record), expected);
  }
  // The sample's lists are small: nothing is asked for ahead.
  const ValidationLists small = SampleLists();
  EpisodeValidator validator(small);
  ASSERT_TRUE(validator.AddField("Diagnosis", "Codes", true));
  EXPECT_FALSE(validator.fields().front().prefetch_values);
}

TEST(SpellValidatorTest, ErrorsCarryTheSpellSection) {
  const ValidationLists lists = SampleLists();
  SpellValidator validator(lists);
  EXPECT_EQ(validator.Section(), 1);
  ASSERT_TRUE(validator.AddField("SEX", "Sex", false));
  ASSERT_TRUE(validator.AddField("Diagnosis", "Codes", false));

  DataRecord record;
  record.List("Diagnosis") = {"Z99"};
  EXPECT_FALSE(validator.Validate(record));
  EXPECT_EQ(ErrorsText(record),
            R"([{"Field":"SEX","Value":"","Index":"","Message":2,"Section":1},)"
            R"({"Field":"Diagnosis","Value":"Z99","Index":"0","Message":3,"Section":1}])");

  // Through the base class too: the section is a virtual choice of the validator.
  const EpisodeValidator& base = validator;
  EXPECT_EQ(base.Section(), 1);
  EXPECT_EQ(EpisodeValidator(lists).Section(), 0);
}

}  // namespace
}  // namespace tessel
