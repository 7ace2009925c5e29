#include "apc/admission_items.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "record/number_reading.h"

namespace tessel {

namespace {

void DeriveAgeType(DataRecord& record) {
  const Text* age = record.FindItem(item::PSSAge);
  if (!age || age->empty()) return;
  int32_t years = 0;
  if (!ParseLeadingInt32(*age, &years)) {
    // An age that is no number (or none that fits) classifies as neither.
    record.SetItem(item::AgeType, "");
    return;
  }
  record.SetItem(item::AgeType, years >= 19 ? "Adult" : "Child");
}

void DeriveAdmissionTypes(DataRecord& record) {
  const Text* classpat = record.FindItem(item::PSSCLASSPAT);
  if (!classpat || classpat->empty()) return;
  const Text* admimeth = record.FindItem(item::ADMIMETH);
  if (!admimeth || admimeth->empty()) return;
  // The items map is node based: `classpat` stays valid while the results are inserted.
  const Text& patient_class = *classpat;
  const char method = (*admimeth)[0];

  if (method == '1') {  // elective admission methods
    if (patient_class == "1") {
      record.SetItem(item::AdmiType, "ELE");
    } else if (patient_class == "2") {
      record.SetItem(item::AdmiType, "DAY");
    } else if (patient_class == "3" || patient_class == "4") {
      record.SetItem(item::AdmiType, "REG");
    }
  } else {
    record.SetItem(item::AdmiType, "NON");
  }
  const bool emergency = patient_class == "1" && method == '2';
  record.SetItem(item::AdmiTypeNE, emergency ? "EMR" : "");
}

}  // namespace

void DeriveAdmissionItems(DataRecord& record) {
  TracedStep traced(record, "DeriveAdmissionItems");
  DeriveAgeType(record);
  DeriveAdmissionTypes(record);
}

}  // namespace tessel
