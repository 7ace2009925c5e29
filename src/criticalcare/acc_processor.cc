#include "criticalcare/acc_processor.h"

#include <string>

#include "criticalcare/date_functions.h"
#include "record/number_reading.h"

namespace tessel {

namespace {

// Validated in this order; the two dates are read only by the day count.
constexpr FieldRow kAccFields[] = {
    {"ACC_CCUF", "ACC_CCUF", false, ""}, {"BCSD", "ACCDays", true, ""},
    {"ACSD", "ACCDays", true, ""},       {"BRSD", "ACCDays", true, "0"},
    {"ARSD", "ACCDays", true, "0"},      {"RSD", "ACCDays", true, ""},
    {"NSD", "ACCDays", true, ""},        {"DSD", "ACCDays", true, ""},
    {"LSD", "ACCDays", true, ""},        {"CCL2D", "ACCDays", true, "0"},
    {"CCL3D", "ACCDays", true, "0"},
};

constexpr ItemId kDayCountItems[] = {item::BCSD, item::ACSD, item::BRSD,  item::ARSD,
                                     item::RSD,  item::NSD,  item::DSD,   item::LSD,
                                     item::CCL2D, item::CCL3D};

FieldList AccInputEpisodeFields() {
  return {"ACC_CCUF", "BCSD", "ACSD", "BRSD",  "ARSD",  "RSD",           "NSD",
          "DSD",      "LSD",  "CCL2D", "CCL3D", "CC_Start_Date", "CC_Discharge_Date"};
}

// The integer value of a day count; an absent item is created empty and so reads as 0.
int64_t DayCountValue(DataRecord& episode, ItemId name) {
  return ReadAtoi(episode.Item(name));
}

}  // namespace

bool ACCProcessor::PrepareSteps(const ReferenceData& data, std::string* error) {
  if (!steps_.care.Prepare(data, kAccFields, error)) return false;
  if (!steps_.acc_logic.Prepare(data, &steps_.care.attributes, error)) return false;
  SetFieldLists(AccInputEpisodeFields(), {}, {"HRG", "Calc_CC_Days", "Flag"});
  return true;
}

bool ACCProcessor::Group(GroupingRequest* request) {
  if (!request) return true;
  request->spell.SetSuccess(true);
  for (DataRecord& episode : request->episodes) {
    GroupEpisode(episode);
    if (!episode.errors.empty()) request->spell.SetSuccess(false);
  }
  return true;
}

void ACCProcessor::GroupEpisode(DataRecord& episode) const {
  TracedStep traced(episode, "GroupEpisode");
  if (steps_.care.validator) steps_.care.validator->Validate(episode);
  AppendAccDays(episode);
  steps_.acc_logic.AssignHrg(episode);
  CountCareDays(episode);
  if (!episode.errors.empty()) {
    episode.SetItem(item::HRG, "UZ01Z");
    return;
  }
  episode.SetSuccess(true);
}

void AppendAccDays(DataRecord& episode) {
  StringList& days = episode.List(item::ACCDays);
  for (ItemId name : kDayCountItems) days.emplace_back(episode.ItemText(name));
}

void CountCareDays(DataRecord& episode) {
  const Text* start = episode.FindItem(item::CC_Start_Date);
  const Text* end = episode.FindItem(item::CC_Discharge_Date);
  int64_t days = -1;
  if (start && end && !start->empty() && !end->empty()) {
    const int64_t between = DaysBetween(*start, *end);
    // Both the first and the discharge day are care days.
    if (between >= 0) days = between + 1;
  }
  if (days < 0) episode.SetItem(item::Flag, "F");

  const int64_t level_days =
      DayCountValue(episode, item::CCL2D) + DayCountValue(episode, item::CCL3D);
  const int64_t support_days =
      DayCountValue(episode, item::BRSD) + DayCountValue(episode, item::ARSD);
  if (level_days > days || support_days > days || support_days > level_days) {
    episode.SetItem(item::Flag, "F");
  }
  episode.SetItem(item::Calc_CC_Days, DecimalText(days));
}

}  // namespace tessel
