// The admitted patient care grouping method "APC": groups each episode of a spell of up to
// 87 episodes (checks, duration figures, unbundled HRGs, chapter and Core1 HRGs, HRG
// selection, PBC), then the spell, either through its only episode or across all of them.
// Owns its validators and step objects; they hold references into the store given to
// Prepare and are rebuilt by every Prepare. Not thread-safe: one request at a time.
#ifndef TESSEL_APC_APC_PROCESSOR_H_
#define TESSEL_APC_APC_PROCESSOR_H_

#include <cstdint>
#include <string>

#include "apc/apc_checks.h"
#include "apc/bp_logic.h"
#include "apc/burn_logic.h"
#include "apc/global_exception_logic.h"
#include "apc/pbc_logic.h"
#include "apc/spc_logic.h"
#include "apc/spell_logic.h"
#include "apc/trauma_logic.h"
#include "apc/unbundled_logic.h"
#include "method/mode_processor.h"
#include "method/step_life_cycle.h"
#include "record/data_record.h"
#include "record/grouping_request.h"
#include "refdata/code_delete_logic.h"
#include "refdata/combination_logic.h"
#include "refdata/core1_diagnosis_logic.h"
#include "refdata/core1_procedure_logic.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/trigger_prefetch.h"

namespace tessel {

class APCProcessor : public ModeProcessorBase {
 public:
  APCProcessor() = default;
  // The step objects point at each other (the attribute lists, the code deleter).
  APCProcessor(const APCProcessor&) = delete;
  APCProcessor& operator=(const APCProcessor&) = delete;

  const char* Name() const override { return "APC"; }
  const char* Description() const override { return "Admitted Patient Care (APC)"; }
  int32_t MaxEpisodes() const override { return kAPCMaxEpisodes; }
  bool HideSpellOutput() const override { return false; }

  // Groups every episode, then the spell. Always true: problems become errors and "UZ01Z".
  // Unprepared steps do nothing, and without validators every episode is ungroupable.
  bool Group(GroupingRequest* request) override;

  const APCChecks& checks() const { return steps_.checks; }

 private:
  void GroupEpisode(DataRecord& episode) const;
  // Searches the episode's codes in the large tables the steps will search them in.
  void PrefetchEpisodeCodes(const DataRecord& episode, TriggerPrefetch& prefetch) const;
  void GroupOneEpisodeSpell(GroupingRequest& request) const;
  void GroupSeveralEpisodeSpell(GroupingRequest& request) const;
  // Runs the BP step on the record's "Procedure" as received, before deletions and
  // unbundling changed it, then puts the grouped list back.
  void RunBPOnOriginalProcedures(DataRecord& record) const;

  struct Steps {
    APCChecks checks;  // the episode and spell validators
    AttributeLists attributes;
    CodeDeleteLogic code_delete;
    CombinationLogic combination;
    UnbundledLogic unbundled;
    SPCLogic spc;
    BurnLogic burn;
    TraumaLogic trauma;
    Core1ProcedureLogic core1_procedure;
    GlobalExceptionLogic global_exception;
    Core1DiagnosisLogic core1_diagnosis;
    PBCLogic episode_pbc;
    SpellLogic spell_logic;
    BPLogic bp;
    PBCLogic spell_pbc;
    // Whether any step's tables are large enough for PrefetchEpisodeCodes to pay.
    bool prefetch_codes = false;
  };
  static_assert(kAllFollowStepLifeCycle<CodeDeleteLogic, CombinationLogic, UnbundledLogic,
                                        SPCLogic, BurnLogic, TraumaLogic, Core1ProcedureLogic,
                                        GlobalExceptionLogic, Core1DiagnosisLogic, PBCLogic,
                                        SpellLogic, BPLogic>);

  void ResetSteps() override { steps_ = Steps{}; }
  // Builds the validators and the step objects in a fixed order; the first that cannot find
  // what it needs ends with false, leaving it and the later ones unprepared. The field lists
  // are refilled only when every step succeeded.
  bool PrepareSteps(const ReferenceData& data, std::string* error) override;

  Steps steps_;
};

}  // namespace tessel

#endif  // TESSEL_APC_APC_PROCESSOR_H_
