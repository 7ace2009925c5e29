#include "apc/duration_figures.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "record/number_reading.h"

namespace tessel {

void ComputeDurationFigures(DataRecord& episode) {
  TracedStep traced(episode, "ComputeDurationFigures");
  const int64_t days = int64_t{ReadAtoi(episode.ItemText(item::EpiDur))} -
                       (int64_t{ReadAtoi(episode.ItemText(item::CRITICALCAREDAYS))} +
                        int64_t{ReadAtoi(episode.ItemText(item::REHABILITATIONDAYS))} +
                        int64_t{ReadAtoi(episode.ItemText(item::SPCDAYS))});
  const std::string adjusted = days < 0 ? std::string("0") : DecimalText(days);
  episode.SetItem(item::EpiDur, adjusted);

  StringList& array = episode.List(item::EpiDurArray);
  array.reserve(array.size() + 4);
  array.push_back(adjusted);
  array.emplace_back(episode.ItemText(item::CRITICALCAREDAYS));
  array.emplace_back(episode.ItemText(item::REHABILITATIONDAYS));
  std::string_view spc = episode.ItemText(item::SPCDAYS);
  array.emplace_back(spc.empty() ? std::string_view("0") : spc);

  // A day case (ordinary admission of no nights) is reported as one day.
  const std::string* classpat = episode.FindItem(item::CLASSPAT);
  const bool day_case_reported = days <= 0 && classpat && *classpat == "1";
  episode.SetItem(item::ReportingEpiDur, day_case_reported ? std::string("1") : adjusted);
}

}  // namespace tessel
