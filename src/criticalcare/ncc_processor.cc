#include "criticalcare/ncc_processor.h"

#include <algorithm>
#include <string>

#include "criticalcare/care_day_check.h"
#include "criticalcare/weight_band.h"
#include "record/error_record.h"
#include "record/number_reading.h"

namespace tessel {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// A list missing from the tables leaves that field unchecked; it does not fail the method.
constexpr FieldRow kDayFields[] = {
    {"DISMETH", "DISMETH", false},
    {"Age_days", "Age_days", false, "0"},
    {"CCAC", "CCAC", true},
    {"NCC_CCUF", "NCC_CCUF", false},
    // The band is made by grouping; its errors are reported against the weight given.
    {"PerWtBand", "PerWtBand", false, "", "PerWt"},
    {"GestLen", "GestLen", false, "0"},
};

}  // namespace

bool NCCProcessor::PrepareSteps(const ReferenceData& data, std::string* error) {
  if (!steps_.Prepare(data, kDayFields, NeonatalCareSettings(), error)) return false;
  SetFieldLists({"PROCODET", "CCDate", "DISDATE", "NCC_CCUF", "Age_days", "DISMETH", "GestLen",
                 "PerWt", "CCAC"},
                {}, {"HRG"});
  return true;
}

bool NCCProcessor::Group(GroupingRequest* request) {
  if (!request) return true;
  for (DataRecord& episode : request->episodes) {
    AddWeightBand(episode);
    episode.List(item::CCAC);
    if (CheckCareDay(episode, steps_.care.validator.get(), /*upper_case_codes=*/false)) {
      GroupDay(episode);
    }
    if (!episode.errors.empty()) {
      episode.SetItem(item::HRG, "UZ01Z");
      episode.SetItem(item::GroupingMethodFlag, "U");
    } else {
      episode.SetSuccess(true);
    }
  }
  // Unlike the other critical care methods, a day's errors do not fail the spell.
  request->spell.SetSuccess(request->spell.errors.empty());
  return true;
}

void NCCProcessor::GroupDay(DataRecord& episode) const {
  TracedStep traced(episode, "GroupDay");
  AppendDerivedCodes(episode);
  if (!steps_.care_logic.IsPrepared()) return;
  std::size_t position = 0;
  if (!steps_.care_logic.SelectDominantCode(episode, &position)) return;
  const TriggerEntry* entry = steps_.care_logic.AssignHrg(episode, position);
  if (!entry || !StartsWith(entry->error_code, "UZ")) return;
  if (entry->error_code == "UZ11" || entry->error_code == "UZ21") {
    const int32_t message = entry->error_code == "UZ11" ? kMsgUZ11 : kMsgUZ21;
    episode.AddError(ErrorRecord::MakeAt("CCAC", episode.ItemText(item::DomCC), position, message,
                                         kSectionEpisode));
  } else {
    episode.SetItem(item::HRG_ERROR, entry->error_code);
  }
}

void AddWeightBand(DataRecord& episode) {
  const Text* weight = episode.FindItem(item::PerWt);
  if (!weight) return;
  // A band supplied with the request is kept as it is.
  episode.AddItem(item::PerWtBand, WeightBand(*weight));
}

void AppendDerivedCodes(DataRecord& episode) {
  StringList& codes = episode.List(item::CCAC);
  const bool unit_13 = episode.ItemText(item::NCC_CCUF) == "13";
  const int32_t age = ReadAtoi(episode.ItemText(item::Age_days));
  const int32_t gestation = ReadAtoi(episode.ItemText(item::GestLen));
  const bool had_no_codes = codes.empty();

  const bool immature_or_small =
      gestation < 34 || (gestation == 34 && age < 8) || (gestation == 35 && age < 3) ||
      (age < 3 && episode.ItemText(item::PerWtBand) == "0001_2000");
  const bool discharged_today =
      episode.ItemText(item::CCDate) == episode.ItemText(item::DISDATE) &&
      episode.ItemText(item::DISMETH) == "4";
  const bool code_03_on_unit_13 =
      unit_13 && std::find(codes.begin(), codes.end(), "03") != codes.end();

  if (had_no_codes) codes.emplace_back("99");
  if (immature_or_small) codes.emplace_back("09");
  if (discharged_today || code_03_on_unit_13) codes.emplace_back("01");
}

}  // namespace tessel
