// The "NAC" grouping method: one outpatient attendance (a spell of one episode) gets a core HRG
// with the letter telling how it was reached, unbundled HRGs, the dominant procedure and an
// alternative HRG by main specialty. Owns its validator and step objects, which hold
// references into the store given to Prepare; Prepare must run again after every load.
// Not copyable (the steps point at each other); not thread-safe.
#ifndef TESSEL_OUTPATIENT_NAC_PROCESSOR_H_
#define TESSEL_OUTPATIENT_NAC_PROCESSOR_H_

#include <cstdint>
#include <memory>

#include "method/episode_validator.h"
#include "method/mode_processor.h"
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

  // Discards the earlier preparation, then builds the steps in order and stops at the first
  // that fails; the steps not reached stay unprepared. The field lists are filled only when
  // every step succeeded.
  bool Prepare(const ReferenceData* data) override;
  // False only when the method was never prepared (a "PLUGIN" error is added to the spell).
  bool Group(GroupingRequest* request) override;

 private:
  void GroupEpisode(DataRecord& episode, bool* ok_so_far) const;
  // Completes the lists the steps need, upper-cases the procedures and validates.
  bool CheckAttendance(DataRecord& episode) const;

  std::unique_ptr<EpisodeValidator> validator_;
  CodeDeleteLogic code_delete_;
  AttributeLists attributes_;
  CombinationLogic combination_;
  ProcedureUnbundlingLogic procedure_unbundling_;
  SPCUnbundlingLogic spc_unbundling_;
  Core1ProcedureLogic procedure_hrg_;
  OutpatientHrgLogic outpatient_hrg_;
  AltHrgLogic alt_hrg_;
  const ReferenceData* data_ = nullptr;
};

}  // namespace tessel

#endif  // TESSEL_OUTPATIENT_NAC_PROCESSOR_H_
