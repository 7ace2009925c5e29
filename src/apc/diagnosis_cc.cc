#include "apc/diagnosis_cc.h"

#include <string>
#include <string_view>

namespace tessel {

namespace {

constexpr std::size_t kCategoryLength = 3;

// True when secondary diagnosis `code` adds nothing to `primary` and is left out.
bool RestatesPrimary(std::string_view code, std::string_view primary) {
  if (code.size() <= kCategoryLength) return false;  // a bare category (or blank) always counts
  // A primary shorter than a category shares no category with anything.
  if (primary.size() < kCategoryLength) return false;
  if (code.substr(0, kCategoryLength) != primary.substr(0, kCategoryLength)) return false;
  if (code[kCategoryLength] == '9') return true;
  return code.substr(kCategoryLength) == primary.substr(kCategoryLength);
}

}  // namespace

void BuildDiagnosisCC(DataRecord& record) {
  TracedStep traced(record, "BuildDiagnosisCC");
  const StringList& diagnoses = record.List(item::Diagnosis);
  StringList& cc = record.List(item::DiagnosisCC);
  cc.reserve(cc.size() + diagnoses.size());
  for (std::size_t i = 0; i < diagnoses.size(); ++i) {
    // In a request the codes are shared with the diagnoses rather than copied.
    if (i == 0 || !RestatesPrimary(diagnoses[i], diagnoses[0])) cc.AppendFrom(diagnoses, i);
  }
}

}  // namespace tessel
