// Helpers shared by the critical care tests: building episodes from name/value pairs, and
// writing a record's success, errors and chosen items as compact JSON text in the order the
// response uses, so expectations can be written out exactly.
#ifndef TESSEL_TESTS_CRITICALCARE_CARE_TEST_UTIL_H_
#define TESSEL_TESTS_CRITICALCARE_CARE_TEST_UTIL_H_

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "record/data_record.h"
#include "record/grouping_request.h"
#include "record/message_table.h"
#include "support/record_text.h"

namespace tessel::testing {

using Items = std::vector<std::pair<std::string, std::string>>;
using Lists = std::vector<std::pair<std::string, StringList>>;

inline DataRecord MakeEpisode(const Items& items, const Lists& lists = {}) {
  DataRecord episode;
  for (const auto& [name, text] : items) episode.SetItem(name, text);
  for (const auto& [name, elements] : lists) episode.List(name) = elements;
  return episode;
}

inline std::string Quoted(const std::string& text) { return JsonQuoted(text); }

inline std::string ListText(const StringList& elements) {
  std::string out = "[";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i) out += ",";
    out += Quoted(elements[i].str());
  }
  return out + "]";
}

inline std::string ErrorsText(const DataRecord& record) { return AnswerErrorsText(record); }

// {"Success":..,"Errors":[..]} followed by each named item or list that is present; absent
// names are left out, so absent and empty stay apart.
inline std::string RecordText(const DataRecord& record,
                              std::initializer_list<const char*> names = {}) {
  std::string out = std::string("{\"Success\":") + (record.success ? "true" : "false");
  out += ",\"Errors\":" + ErrorsText(record);
  for (const char* name : names) {
    if (const Text* text = record.FindItem(name)) {
      out += ",\"" + std::string(name) + "\":" + Quoted(text->str());
    } else if (const StringList* elements = record.FindList(name)) {
      out += ",\"" + std::string(name) + "\":" + ListText(*elements);
    }
  }
  return out + "}";
}

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_CRITICALCARE_CARE_TEST_UTIL_H_
