// The "NAC" grouping method: one outpatient attendance (a spell of one episode) gets a core HRG
// with the letter telling how it was reached, unbundled HRGs, the dominant procedure and an
// alternative HRG by main specialty. Owns its validator and step objects, which hold
// references into the store given to Prepare; Prepare must run again after every load.
// Not copyable (the steps point at each other); not thread-safe.
#ifndef TESSEL_OUTPATIENT_NAC_PROCESSOR_H_
#define TESSEL_OUTPATIENT_NAC_PROCESSOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "method/episode_validator.h"
#include "method/mode_processor.h"
#include "method/step_life_cycle.h"
#include "outpatient/alt_hrg_logic.h"
#include "outpatient/outpatient_hrg_logic.h"
#include "outpatient/procedure_unbundling_logic.h"
#include "outpatient/spc_unbundling_logic.h"
#include "record/grouping_request.h"
#include "refdata/code_delete_logic.h"
#include "refdata/combination_logic.h"
#include "refdata/core1_procedure_logic.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"

namespace tessel {

class NACProcessor : public ModeProcessorBase {
 public:
  NACProcessor() = default;
  NACProcessor(const NACProcessor&) = delete;
  NACProcessor& operator=(const NACProcessor&) = delete;

  const char* Name() const override { return "NAC"; }
  const char* Description() const override { return "Non-Admitted Consultations (NAC)"; }
  int32_t MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }

  // False only when the method was never prepared (a "PLUGIN" error is added to the spell).
  bool Group(GroupingRequest* request) override;

 private:
  void GroupEpisode(DataRecord& episode, bool* ok_so_far) const;
  // Completes the lists the steps need, upper-cases the procedures and validates.
  bool CheckAttendance(DataRecord& episode) const;

  struct Steps {
    std::unique_ptr<EpisodeValidator> validator;
    CodeDeleteLogic code_delete;
    AttributeLists attributes;
    CombinationLogic combination;
    ProcedureUnbundlingLogic procedure_unbundling;
    SPCUnbundlingLogic spc_unbundling;
    Core1ProcedureLogic procedure_hrg;
    OutpatientHrgLogic outpatient_hrg;
    AltHrgLogic alt_hrg;
  };
  static_assert(kAllFollowStepLifeCycle<CodeDeleteLogic, CombinationLogic,
                                        ProcedureUnbundlingLogic, SPCUnbundlingLogic,
                                        Core1ProcedureLogic, OutpatientHrgLogic, AltHrgLogic>);

  void ResetSteps() override { steps_ = Steps{}; }
  // Builds the validator, then the steps in order, stopping at the first that fails; the
  // steps not reached stay unprepared. The field lists are filled only when every step
  // succeeded.
  bool PrepareSteps(const ReferenceData& data, std::string* error) override;

  Steps steps_;
};

}  // namespace tessel

#endif  // TESSEL_OUTPATIENT_NAC_PROCESSOR_H_
