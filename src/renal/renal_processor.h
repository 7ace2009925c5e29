// The "NRD" grouping method for the national renal dataset: each episode is one period of renal
// replacement therapy. Its renal items and virus statuses are validated, the three virus
// statuses are gathered into "RenalBBV", and one HRG is chosen from the trigger table of logic
// "Renal" by the episode's "RenalMod" code. Prepare binds the store; the binding, the validator
// and the attribute lists are valid until the store is loaded again. Not thread-safe: the host
// serialises calls.
#ifndef TESSEL_RENAL_RENAL_PROCESSOR_H_
#define TESSEL_RENAL_RENAL_PROCESSOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "method/episode_validator.h"
#include "method/mode_processor.h"
#include "record/data_record.h"
#include "record/grouping_request.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class RenalProcessor : public ModeProcessorBase {
 public:
  const char* Name() const override { return "NRD"; }
  const char* Description() const override { return "National Renal Dataset (NRD)"; }
  int32_t MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }

  // False, with a "PLUGIN" error on the spell, only when the method is not prepared. An
  // episode that cannot be grouped gets HRG "UZ01Z" and its errors instead.
  bool Group(GroupingRequest* request) override;

 private:
  // Fills in and upper-cases the items the method reads, then validates them; true when the
  // episode passed validation.
  bool PrepareEpisode(DataRecord& episode) const;
  // Chooses the episode's HRG from its modality code, or marks it failed for a renal error.
  void SelectHrg(DataRecord& episode) const;

  struct Steps {
    std::unique_ptr<EpisodeValidator> validator;
    AttributeLists attributes;
    // The trigger table of ("Renal", "RenalMod"); unbound while unprepared.
    BoundTrigger modality;
  };

  void ResetSteps() override { steps_ = Steps{}; }
  // Whatever an earlier preparation built has been dropped first, so a failure part way
  // leaves the method unprepared rather than bound to the previous store.
  bool PrepareSteps(const ReferenceData& data, std::string* error) override;

  Steps steps_;
};

}  // namespace tessel

#endif  // TESSEL_RENAL_RENAL_PROCESSOR_H_
