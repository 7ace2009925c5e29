#include "criticalcare/pcc_processor.h"

#include <algorithm>
#include <string>

#include "criticalcare/care_day_check.h"

namespace tessel {

namespace {

// Code "13" may stand on this many days of a spell; on later days it is blanked.
constexpr int32_t kDaysKeeping13 = 7;
// A run of this many days on one long-stay code is grouped as usual; later days are not.
constexpr int32_t kLongStayDays = 90;
constexpr const char* kLongStayHrg = "XB06Z";

// Applies the limit on code "13" to the day's activity codes.
void LimitCode13(StringList& codes, int32_t* days_kept) {
  const bool has_13 = std::find(codes.begin(), codes.end(), "13") != codes.end();
  if (!has_13) return;
  if (*days_kept < kDaysKeeping13) {
    ++*days_kept;
    return;
  }
  // Blank in place: positions of the other codes must not move.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == "13") codes.Set(i, std::string_view());
  }
}

bool HasNonEmptyCode(const StringList& codes) {
  return std::any_of(codes.begin(), codes.end(),
                     [](const Text& code) { return !code.empty(); });
}

bool OnLongStayCode(const DataRecord& episode, const char* code) {
  return episode.ItemText(item::HRG) == kLongStayHrg && episode.ItemText(item::DomCC) == code;
}

// A list missing from the tables leaves that field unchecked; it does not fail the method.
constexpr FieldRow kDayFields[] = {
    {"PCC_CCUF", "PCC_CCUF", false}, {"CCAC", "CCAC", true},    {"DISMETH", "DISMETH", false},
    {"Diagnosis", "ICD", true},      {"Procedure", "OPCS", true},
};

}  // namespace

bool PCCProcessor::PrepareSteps(const ReferenceData& data, std::string* error) {
  if (!steps_.Prepare(data, kDayFields, PaediatricCareSettings(), error)) return false;
  SetFieldLists({"PROCODET", "CCDate", "DISDATE", "DISMETH", "PCC_CCUF", "CCAC", "Procedure",
                 "Diagnosis"},
                {}, {"HRG"});
  return true;
}

bool PCCProcessor::Group(GroupingRequest* request) {
  if (!request) return true;
  request->spell.SetSuccess(true);
  SpellCounters counters;
  for (DataRecord& episode : request->episodes) {
    const bool ok = CheckCareDay(episode, steps_.care.validator.get(), /*upper_case_codes=*/true);

    StringList& codes = episode.List(item::CCAC);
    LimitCode13(codes, &counters.days_kept_13);
    if (!HasNonEmptyCode(codes)) codes.emplace_back("99");

    // Discharge method 4 stands only on the day of discharge itself. All three items are
    // read the "set" way, so each is there afterwards whatever the method.
    const Text& method = episode.Item(item::DISMETH);
    const Text& discharge_date = episode.Item(item::DISDATE);
    const Text& care_date = episode.Item(item::CCDate);
    if (method == "4" && discharge_date != care_date) episode.SetItem(item::DISMETH, "9");

    if (ok && steps_.care_logic.IsPrepared()) GroupDay(episode, counters);

    if (!episode.errors.empty()) {
      episode.SetItem(item::HRG, "UZ01Z");
      request->spell.SetSuccess(false);
    } else {
      episode.SetSuccess(true);
    }
  }
  return true;
}

void PCCProcessor::GroupDay(DataRecord& episode, SpellCounters& counters) const {
  TracedStep traced(episode, "GroupDay");
  std::size_t position = 0;
  // A day without a dominant code neither extends nor breaks a long-stay run.
  if (!steps_.care_logic.SelectDominantCode(episode, &position)) return;
  steps_.care_logic.AssignHrg(episode, position);

  if (OnLongStayCode(episode, "52")) {
    if (++counters.long_stay_52 > kLongStayDays) RegroupLongStay(episode, "52", "57");
  } else {
    counters.long_stay_52 = 0;
  }
  // Judged on the day as it stands after any regrouping for 52.
  if (OnLongStayCode(episode, "53")) {
    if (++counters.long_stay_53 > kLongStayDays) RegroupLongStay(episode, "53", "58");
  } else {
    counters.long_stay_53 = 0;
  }
}

void PCCProcessor::RegroupLongStay(DataRecord& episode, const char* code,
                                   const char* long_stay_code) const {
  StringList& elements = episode.List(item::CCAC);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i] == code) elements.Set(i, long_stay_code);
  }
  std::size_t position = 0;
  if (steps_.care_logic.SelectDominantCode(episode, &position)) {
    steps_.care_logic.AssignHrg(episode, position);
  }
}

}  // namespace tessel
