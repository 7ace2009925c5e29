#include "criticalcare/acc_processor.h"

#include <string>

#include "criticalcare/date_functions.h"
#include "record/number_reading.h"

namespace tessel {

namespace {

struct AccField {
  const char* name;
  const char* list;
  bool allow_blank;
  const char* default_value;
};

// Validated in this order; the two dates are read only by the day count.
constexpr AccField kAccFields[] = {
    {"ACC_CCUF", "ACC_CCUF", false, ""}, {"BCSD", "ACCDays", true, ""},
    {"ACSD", "ACCDays", true, ""},       {"BRSD", "ACCDays", true, "0"},
    {"ARSD", "ACCDays", true, "0"},      {"RSD", "ACCDays", true, ""},
    {"NSD", "ACCDays", true, ""},        {"DSD", "ACCDays", true, ""},
    {"LSD", "ACCDays", true, ""},        {"CCL2D", "ACCDays", true, "0"},
    {"CCL3D", "ACCDays", true, "0"},
};

constexpr const char* kDayCountNames[] = {"BCSD", "ACSD", "BRSD", "ARSD", "RSD",
                                          "NSD",  "DSD",  "LSD",  "CCL2D", "CCL3D"};

FieldList AccInputEpisodeFields() {
  return {"ACC_CCUF", "BCSD", "ACSD", "BRSD",  "ARSD",  "RSD",           "NSD",
          "DSD",      "LSD",  "CCL2D", "CCL3D", "CC_Start_Date", "CC_Discharge_Date"};
}

// The integer value of a day count; an absent item is created empty and so reads as 0.
int64_t DayCountValue(DataRecord& episode, const char* name) {
  return ReadAtoi(episode.Item(name));
}

}  // namespace

bool ACCProcessor::Prepare(const ReferenceData* data) {
  // Nothing of an earlier preparation survives: its pointers may name tables now reloaded.
  validator_.reset();
  attributes_ = AttributeLists();
  acc_logic_.Reset();
  data_ = nullptr;
  if (!data) return false;

  validator_ = std::make_unique<EpisodeValidator>(data->validation_lists());
  // A list missing from the tables leaves that field unchecked; it does not fail the method.
  for (const AccField& field : kAccFields) {
    validator_->AddField(field.name, field.list, field.allow_blank, field.default_value);
  }
  if (!attributes_.Build(*data)) return false;
  if (!acc_logic_.Prepare(*data, &attributes_)) return false;
  data_ = data;
  SetFieldLists(AccInputEpisodeFields(), {}, {"HRG", "Calc_CC_Days", "Flag"});
  return true;
}

bool ACCProcessor::Group(GroupingRequest* request) {
  if (!request) return true;
  request->spell.success = true;
  for (DataRecord& episode : request->episodes) {
    GroupEpisode(episode);
    if (!episode.errors.empty()) request->spell.success = false;
  }
  return true;
}

void ACCProcessor::GroupEpisode(DataRecord& episode) const {
  if (validator_) validator_->Validate(episode);
  AppendAccDays(episode);
  acc_logic_.AssignHrg(episode);
  CountCareDays(episode);
  if (!episode.errors.empty()) {
    episode.SetItem("HRG", "UZ01Z");
    return;
  }
  episode.success = true;
}

void AppendAccDays(DataRecord& episode) {
  StringList& days = episode.List("ACCDays");
  for (const char* name : kDayCountNames) days.emplace_back(episode.ItemText(name));
}

void CountCareDays(DataRecord& episode) {
  const std::string* start = episode.FindItem("CC_Start_Date");
  const std::string* end = episode.FindItem("CC_Discharge_Date");
  int64_t days = -1;
  if (start && end && !start->empty() && !end->empty()) {
    const int64_t between = DaysBetween(*start, *end);
    // Both the first and the discharge day are care days.
    if (between >= 0) days = between + 1;
  }
  if (days < 0) episode.SetItem("Flag", "F");

  const int64_t level_days = DayCountValue(episode, "CCL2D") + DayCountValue(episode, "CCL3D");
  const int64_t support_days = DayCountValue(episode, "BRSD") + DayCountValue(episode, "ARSD");
  if (level_days > days || support_days > days || support_days > level_days) {
    episode.SetItem("Flag", "F");
  }
  episode.SetItem("Calc_CC_Days", DecimalText(days));
}

}  // namespace tessel
