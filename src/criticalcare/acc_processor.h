// The "ACC" grouping method: each episode is one stay on an adult critical care unit. Its
// data items are validated, the ten day counts collected into "ACCDays", an HRG chosen from
// logic "ACC1", the calendar days of the stay counted into "Calc_CC_Days", and impossible day
// counts marked with "Flag". Prepare binds the store; Group only reads what Prepare built.
// Not thread-safe: the host serialises calls.
#ifndef TESSEL_CRITICALCARE_ACC_PROCESSOR_H_
#define TESSEL_CRITICALCARE_ACC_PROCESSOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "criticalcare/acc_logic.h"
#include "criticalcare/care_preparation.h"
#include "method/episode_validator.h"
#include "method/mode_processor.h"
#include "method/step_life_cycle.h"
#include "refdata/rule_evaluator.h"

namespace tessel {

class ACCProcessor : public ModeProcessorBase {
 public:
  const char* Name() const override { return "ACC"; }
  const char* Description() const override { return "Adult Critical Care (ACC)"; }
  int32_t MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }

  // Always true; an episode that cannot be grouped gets HRG "UZ01Z" and errors instead.
  bool Group(GroupingRequest* request) override;

 private:
  void GroupEpisode(DataRecord& episode) const;

  struct Steps {
    CarePreparation care;
    AccLogic acc_logic;
  };
  static_assert(kAllFollowStepLifeCycle<AccLogic>);

  void ResetSteps() override { steps_ = Steps{}; }
  bool PrepareSteps(const ReferenceData& data, std::string* error) override;

  Steps steps_;
};

// Collects the ten day counts, in their fixed order, onto the end of "ACCDays".
void AppendAccDays(DataRecord& episode);

// Writes "Calc_CC_Days" and sets "Flag" to "F" when the dates or the day counts cannot be
// right for the period.
void CountCareDays(DataRecord& episode);

}  // namespace tessel

#endif  // TESSEL_CRITICALCARE_ACC_PROCESSOR_H_
