#include "outpatient/em_processor.h"

#include "method/field_rows.h"
#include "outpatient/attendance_check.h"
#include "refdata/step_binding.h"

namespace tessel {

namespace {

constexpr FieldRow kAttendanceFields[] = {
    {"Invest", "Invest", true},
    {"Treat", "Treat", true},
    {"Age", "Age", false},
    {"AEPatGroup", "AEPatGroup", true},
};

}  // namespace

bool EMProcessor::PrepareSteps(const ReferenceData& data, std::string* error) {
  Steps& s = steps_;
  if (!s.combination.Prepare(data, &s.attributes, error)) return false;
  if (!BuildAttributeLists(data, &s.attributes, error)) return false;
  if (!s.pat_group.Prepare(data, &s.attributes, error)) return false;
  SetFieldLists({"Age", "AEPatGroup", "Invest", "Treat"}, {}, {"HRG"});
  s.validator = MakeValidator(data.validation_lists(), kAttendanceFields);
  return true;
}

bool EMProcessor::Group(GroupingRequest* request) {
  if (!request) return true;
  if (request->episodes.empty()) {
    request->spell.SetSuccess(true);
    return true;
  }
  bool ok_so_far = true;
  for (DataRecord& episode : request->episodes) {
    const bool checked = AttendanceCheck(steps_.validator.get(), episode);
    if (checked) {
      steps_.combination.Run(episode);
      steps_.pat_group.Run(episode);
    }
    // An unchecked episode never succeeds, even when it carries no error (an unprepared
    // method has no validator to report one) and the request brought its own HRG.
    if (!checked || episode.ItemText(item::HRG).empty() || !episode.errors.empty()) {
      episode.SetItem(item::HRG, "UZ01Z");
      ok_so_far = false;
    } else {
      episode.SetSuccess(true);
    }
  }
  request->spell.SetSuccess(ok_so_far);
  return true;
}

}  // namespace tessel
