// The "EM" grouping method: one emergency attendance (a spell of one episode) gets the HRG of
// its best investigation-treatment pair, which the patient group rule may then replace. Owns
// its validator and step objects, which hold references into the store given to Prepare;
// Prepare must run again after every load. Not copyable (the steps point at the attribute
// lists); not thread-safe.
#ifndef TESSEL_OUTPATIENT_EM_PROCESSOR_H_
#define TESSEL_OUTPATIENT_EM_PROCESSOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "method/episode_validator.h"
#include "method/mode_processor.h"
#include "method/step_life_cycle.h"
#include "outpatient/ae_pat_group_logic.h"
#include "outpatient/em_combination_logic.h"
#include "record/grouping_request.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"

namespace tessel {

class EMProcessor : public ModeProcessorBase {
 public:
  EMProcessor() = default;
  EMProcessor(const EMProcessor&) = delete;
  EMProcessor& operator=(const EMProcessor&) = delete;

  const char* Name() const override { return "EM"; }
  const char* Description() const override { return "Emergency Medicine (EM)"; }
  int32_t MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }

  // Always true: an unprepared method still answers, with "UZ01Z" for every episode.
  bool Group(GroupingRequest* request) override;

 private:
  struct Steps {
    std::unique_ptr<EpisodeValidator> validator;
    AttributeLists attributes;
    EmCombinationLogic combination;
    AePatGroupLogic pat_group;
  };
  static_assert(kAllFollowStepLifeCycle<EmCombinationLogic, AePatGroupLogic>);

  void ResetSteps() override { steps_ = Steps{}; }
  // Binds the tables and builds the validator last; a failing step leaves the rest undone,
  // and without a validator every episode fails.
  bool PrepareSteps(const ReferenceData& data, std::string* error) override;

  Steps steps_;
};

}  // namespace tessel

#endif  // TESSEL_OUTPATIENT_EM_PROCESSOR_H_
