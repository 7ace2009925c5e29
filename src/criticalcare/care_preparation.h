// What the three critical care methods prepare alike before their own grouping step: a
// validator of the day's fields and the attribute lists the grouping rules read; and, for the
// two that group days by their dominant activity code, the whole of their steps. Held by each
// method inside (or as) its aggregate of steps, so that it is reset with them.
#ifndef TESSEL_CRITICALCARE_CARE_PREPARATION_H_
#define TESSEL_CRITICALCARE_CARE_PREPARATION_H_

#include <cstddef>
#include <memory>
#include <string>

#include "criticalcare/critical_care_logic.h"
#include "method/episode_validator.h"
#include "method/field_rows.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

struct CarePreparation {
  std::unique_ptr<EpisodeValidator> validator;
  AttributeLists attributes;

  // Builds the validator from `fields` (a list missing from the tables leaves that field
  // unchecked; it does not fail the method), then the attribute lists; false, with the
  // reason in *error, when the lists cannot be built. The validator stands either way.
  template <std::size_t N>
  bool Prepare(const ReferenceData& data, const FieldRow (&fields)[N], std::string* error) {
    validator = MakeValidator(data.validation_lists(), fields);
    return BuildAttributeLists(data, &attributes, error);
  }
};

// The steps of the paediatric and neonatal methods.
struct CareDaySteps {
  CarePreparation care;
  CriticalCareLogic care_logic;

  // The validator and attribute lists, then the day grouping the settings describe; false at
  // the first that fails, with its reason in *error.
  template <std::size_t N>
  bool Prepare(const ReferenceData& data, const FieldRow (&fields)[N],
               const CriticalCareSettings& settings, std::string* error) {
    return care.Prepare(data, fields, error) &&
           care_logic.Prepare(data, &care.attributes, settings, error);
  }
};

}  // namespace tessel

#endif  // TESSEL_CRITICALCARE_CARE_PREPARATION_H_
