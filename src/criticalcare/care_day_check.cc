#include "criticalcare/care_day_check.h"

#include "criticalcare/date_functions.h"
#include "method/upper_case_codes.h"
#include "record/error_record.h"

namespace tessel {

namespace {

// `id` is the id of `name`.
bool CheckDate(DataRecord& episode, ItemId id, const char* name) {
  const Text* text = episode.FindItem(id);
  if (!text || text->empty()) {
    episode.AddError(ErrorRecord::Make(name, "", kMsgBlank, kSectionEpisode));
    return false;
  }
  if (!IsValidDateText(*text)) {
    episode.AddError(ErrorRecord::Make(name, *text, kMsgInvalid, kSectionEpisode));
    return false;
  }
  return true;
}

}  // namespace

bool CheckCareDay(DataRecord& episode, const EpisodeValidator* validator,
                  bool upper_case_codes) {
  TracedStep traced(episode, "CheckCareDay");
  bool dates_ok = CheckDate(episode, item::CCDate, "CCDate");
  dates_ok = CheckDate(episode, item::DISDATE, "DISDATE") && dates_ok;
  if (upper_case_codes) {
    UpperCaseCodes(episode.List(item::Diagnosis));
    UpperCaseCodes(episode.List(item::Procedure));
  }
  const bool valid = validator && validator->Validate(episode);
  return traced.Done(dates_ok && valid);
}

}  // namespace tessel
