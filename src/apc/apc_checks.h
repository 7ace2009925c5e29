// The admitted patient care checks: the episode checks run before an episode is grouped
// (identity, diagnoses, upper-casing, the episode validator) and the spell checks run after
// all episodes (episode count, consistency, ages, unique identifiers, the spell validator).
// Owns the two validators, which hold references into the store they were built over: valid
// until that store is loaded again, when Build must run again. Not thread-safe.
#ifndef TESSEL_APC_APC_CHECKS_H_
#define TESSEL_APC_APC_CHECKS_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "method/episode_validator.h"
#include "record/data_record.h"
#include "record/grouping_request.h"
#include "refdata/reference_data.h"

namespace tessel {

// The most episodes an admitted patient care spell may have.
inline constexpr int32_t kAPCMaxEpisodes = 87;

class APCChecks {
 public:
  // Discards any earlier validators and builds both over `data`. A field whose validation
  // list is missing is simply not validated; building itself never fails.
  void Build(const ReferenceData& data);
  // Back to the unbuilt state: the episode checks then fail at once.
  void Reset();
  bool built() const { return episode_validator_ != nullptr; }

  // Checks one episode, adding its errors to it; creates "Diagnosis" and "Procedure" when
  // absent and upper-cases their codes. True when the episode may be grouped.
  bool CheckEpisode(DataRecord& episode) const;

  // Checks the spell across its episodes, adding every error to the spell record; each
  // kind of cross-episode error is reported once. True when the spell passed.
  bool CheckSpell(GroupingRequest& request) const;

  const EpisodeValidator* episode_validator() const { return episode_validator_.get(); }
  const SpellValidator* spell_validator() const { return spell_validator_.get(); }

 private:
  std::unique_ptr<EpisodeValidator> episode_validator_;
  std::unique_ptr<SpellValidator> spell_validator_;
  // The ids of the spell validator's consistency fields, in their order.
  std::vector<ItemId> consistency_ids_;
};

}  // namespace tessel

#endif  // TESSEL_APC_APC_CHECKS_H_
