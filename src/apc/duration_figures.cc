#include "apc/duration_figures.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "record/number_reading.h"

namespace tessel {

void ComputeDurationFigures(DataRecord& episode) {
  TracedStep traced(episode, "ComputeDurationFigures");
  // Each item is looked up once: its text stays where it is while other items are added, and
  // the duration is mostly left as it came (no critical care, rehabilitation or SPC days), so
  // it is assigned only when the adjusted figure differs.
  const Text* duration = episode.FindItem(item::EpiDur);
  const std::string_view critical_care = episode.ItemText(item::CRITICALCAREDAYS);
  const std::string_view rehabilitation = episode.ItemText(item::REHABILITATIONDAYS);
  const std::string_view spc = episode.ItemText(item::SPCDAYS);
  const int64_t days =
      int64_t{ReadAtoi(duration ? std::string_view(*duration) : std::string_view())} -
      (int64_t{ReadAtoi(critical_care)} + int64_t{ReadAtoi(rehabilitation)} +
       int64_t{ReadAtoi(spc)});
  const std::string adjusted = days < 0 ? std::string("0") : DecimalText(days);
  if (!duration || *duration != adjusted) episode.SetItem(item::EpiDur, adjusted);

  StringList& array = episode.List(item::EpiDurArray);
  array.reserve(array.size() + 4);
  array.push_back(adjusted);
  array.emplace_back(critical_care);
  array.emplace_back(rehabilitation);
  array.emplace_back(spc.empty() ? std::string_view("0") : spc);

  // A day case (ordinary admission of no nights) is reported as one day.
  const Text* classpat = episode.FindItem(item::CLASSPAT);
  const bool day_case_reported = days <= 0 && classpat && *classpat == "1";
  episode.SetItem(item::ReportingEpiDur, day_case_reported ? std::string("1") : adjusted);
}

}  // namespace tessel
