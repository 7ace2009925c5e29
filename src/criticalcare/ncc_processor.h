// The "NCC" grouping method: each episode is one neonatal critical care day. The weight is
// banded, activity codes that follow from gestation, age, weight and discharge are added, and
// the day is grouped by its dominant activity code. Days are independent of each other, and
// only errors of the spell itself make the spell fail. Prepare binds the store; Group only
// reads what Prepare built. Not thread-safe: the host serialises calls.
#ifndef TESSEL_CRITICALCARE_NCC_PROCESSOR_H_
#define TESSEL_CRITICALCARE_NCC_PROCESSOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "criticalcare/care_preparation.h"
#include "criticalcare/critical_care_logic.h"
#include "method/episode_validator.h"
#include "method/mode_processor.h"
#include "method/step_life_cycle.h"
#include "refdata/rule_evaluator.h"

namespace tessel {

class NCCProcessor : public ModeProcessorBase {
 public:
  const char* Name() const override { return "NCC"; }
  const char* Description() const override { return "Neonatal Critical Care (NCC)"; }
  int32_t MaxEpisodes() const override { return 250; }
  bool HideSpellOutput() const override { return true; }

  // Always true; a day that cannot be grouped gets HRG "UZ01Z" and errors instead.
  bool Group(GroupingRequest* request) override;

 private:
  void GroupDay(DataRecord& episode) const;

  using Steps = CareDaySteps;
  static_assert(kAllFollowStepLifeCycle<CriticalCareLogic>);

  void ResetSteps() override { steps_ = Steps{}; }
  bool PrepareSteps(const ReferenceData& data, std::string* error) override;

  Steps steps_;
};

// Adds "PerWtBand" from "PerWt" when the weight is given and no band was supplied.
void AddWeightBand(DataRecord& episode);

// Appends to "CCAC" the codes the day's other items imply: "99" when it has no codes, "09"
// for an immature or small baby, "01" on the discharge day with method "4" or for code "03"
// on unit function "13", in this order, so that the added codes can dominate.
void AppendDerivedCodes(DataRecord& episode);

}  // namespace tessel

#endif  // TESSEL_CRITICALCARE_NCC_PROCESSOR_H_
