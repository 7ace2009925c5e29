// The HRG of an emergency attendance from its investigations and treatments: every pairing of
// one investigation with one treatment is looked up under logic "EM", field "Combination", and
// the lowest-sorting HRG of all pairs wins, recorded with the pair that gave it ("PINV",
// "PTRE"); of equal HRGs, the first pair with investigations outer and treatments inner.
// An attendance may list many thousands of codes, so the table's pairs are indexed by
// investigation when prepared and a request costs time in its list sizes plus the table pairs
// its investigations have, not in the product of its lists.
// Holds references into a ReferenceData and its owner's AttributeLists; valid until the store
// is loaded again. Not thread-safe.
#ifndef TESSEL_OUTPATIENT_EM_COMBINATION_LOGIC_H_
#define TESSEL_OUTPATIENT_EM_COMBINATION_LOGIC_H_

#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "record/data_record.h"
#include "record/string_hash.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class EmCombinationLogic {
 public:
  // Binds "EM"/"Combination"; false (and unprepared) when it is missing. The attribute lists
  // need not be built yet, only before Run. REQUIRES: `attributes` outlives this object's use.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return pairs_.IsBound(); }
  void Reset() { *this = EmCombinationLogic{}; }

  // Lowers "HRG" to the best pair HRG, setting "PINV" and "PTRE" whenever it changes.
  // False when unprepared (nothing is done), else true.
  bool Run(DataRecord& episode) const;

  // The trigger code of a pair: "I " + investigation + "+T " + treatment.
  static std::string PairKey(std::string_view investigation, std::string_view treatment);

  // True when Run walks the index; false when the table's rules read what Run writes, so
  // that only the pair-by-pair order gives the same answer.
  bool walks_index() const { return walks_index_; }

 private:
  // One table pair of an investigation; the views point into the table's own keys.
  struct PairEntry {
    std::string_view treatment;
    const GroupList* groups = nullptr;
  };
  using PairIndex =
      boost::unordered_flat_map<std::string_view, std::vector<PairEntry>, StringHash, StringEqual>;

  void IndexPairs();
  void RunByIndex(DataRecord& episode) const;
  void RunPairByPair(DataRecord& episode) const;

  BoundTrigger pairs_;
  bool walks_index_ = false;
  PairIndex pairs_by_investigation_;
};

}  // namespace tessel

#endif  // TESSEL_OUTPATIENT_EM_COMBINATION_LOGIC_H_
