// The "PCC" grouping method: each episode is one paediatric critical care day, grouped on its
// own to one HRG by its dominant activity code. Across the days of one spell it limits code
// "13" to seven days and regroups very long runs of days on codes 52 and 53 with their
// long-stay codes 57 and 58. Prepare binds the store; Group keeps its counters per call only.
// Not thread-safe: the host serialises calls.
#ifndef TESSEL_CRITICALCARE_PCC_PROCESSOR_H_
#define TESSEL_CRITICALCARE_PCC_PROCESSOR_H_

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

class PCCProcessor : public ModeProcessorBase {
 public:
  const char* Name() const override { return "PCC"; }
  const char* Description() const override { return "Paediatric Critical Care (PCC)"; }
  int32_t MaxEpisodes() const override { return 87; }
  bool HideSpellOutput() const override { return true; }

  // Always true; a day that cannot be grouped gets HRG "UZ01Z" and errors instead.
  bool Group(GroupingRequest* request) override;

 private:
  // What one spell carries from day to day.
  struct SpellCounters {
    int32_t days_kept_13 = 0;
    int32_t long_stay_52 = 0;
    int32_t long_stay_53 = 0;
  };

  void GroupDay(DataRecord& episode, SpellCounters& counters) const;
  // Replaces `code` by `long_stay_code` in "CCAC" and groups the day again.
  void RegroupLongStay(DataRecord& episode, const char* code, const char* long_stay_code) const;

  using Steps = CareDaySteps;
  static_assert(kAllFollowStepLifeCycle<CriticalCareLogic>);

  void ResetSteps() override { steps_ = Steps{}; }
  bool PrepareSteps(const ReferenceData& data, std::string* error) override;

  Steps steps_;
};

}  // namespace tessel

#endif  // TESSEL_CRITICALCARE_PCC_PROCESSOR_H_
