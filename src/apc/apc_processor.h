// The admitted patient care grouping method "APC": groups each episode of a spell of up to
// 87 episodes (checks, duration figures, unbundled HRGs, chapter and Core1 HRGs, HRG
// selection, PBC), then the spell, either through its only episode or across all of them.
// Owns its validators and step objects; they hold references into the store given to
// Prepare and are rebuilt by every Prepare. Not thread-safe: one request at a time.
#ifndef TESSEL_APC_APC_PROCESSOR_H_
#define TESSEL_APC_APC_PROCESSOR_H_

#include <cstdint>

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
#include "record/data_record.h"
#include "record/grouping_request.h"
#include "refdata/code_delete_logic.h"
#include "refdata/combination_logic.h"
#include "refdata/core1_diagnosis_logic.h"
#include "refdata/core1_procedure_logic.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"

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

  // Discards everything an earlier preparation built, then builds the validators and the
  // step objects in a fixed order; the first that cannot find what it needs ends with
  // false, leaving it and the later ones unprepared. The field lists are refilled only when
  // every step succeeded.
  bool Prepare(const ReferenceData* data) override;

  // Groups every episode, then the spell. Always true: problems become errors and "UZ01Z".
  // Unprepared steps do nothing, and without validators every episode is ungroupable.
  bool Group(GroupingRequest* request) override;

  const APCChecks& checks() const { return checks_; }

 private:
  void GroupEpisode(DataRecord& episode) const;
  void GroupOneEpisodeSpell(GroupingRequest& request) const;
  void GroupSeveralEpisodeSpell(GroupingRequest& request) const;
  // Runs the BP step on the record's "Procedure" as received, before deletions and
  // unbundling changed it, then puts the grouped list back.
  void RunBPOnOriginalProcedures(DataRecord& record) const;

  APCChecks checks_;  // the episode and spell validators
  CodeDeleteLogic code_delete_;
  CombinationLogic combination_;
  UnbundledLogic unbundled_;
  SPCLogic spc_;
  Core1ProcedureLogic core1_procedure_;
  AttributeLists attributes_;
  TraumaLogic trauma_;
  BurnLogic burn_;
  GlobalExceptionLogic global_exception_;
  Core1DiagnosisLogic core1_diagnosis_;
  PBCLogic episode_pbc_;
  PBCLogic spell_pbc_;
  SpellLogic spell_logic_;
  const ReferenceData* data_ = nullptr;
  BPLogic bp_;
};

}  // namespace tessel

#endif  // TESSEL_APC_APC_PROCESSOR_H_
