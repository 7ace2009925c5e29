// Appends an episode's unbundled HRGs to its list "UnbundledHRG": activity reported apart from
// the episode's own HRG. Each procedure is looked up in the first procedure tables, then (once
// per episode) the treatment specialty in "UNPCC", then the procedure in the second tables; a
// procedure that triggers an unbundled HRG is blanked, with the codes its rules relied on, so
// later steps pass over it. Holds non-owning references into a ReferenceData and the owner's
// AttributeLists and CodeDeleteLogic; valid until the store is loaded again. Not thread-safe.
#ifndef TESSEL_APC_UNBUNDLED_LOGIC_H_
#define TESSEL_APC_UNBUNDLED_LOGIC_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "record/data_record.h"
#include "refdata/code_delete_logic.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"
#include "refdata/trigger_index.h"
#include "refdata/trigger_prefetch.h"
#include "refdata/trigger_selector.h"

namespace tessel {

// The text appended for a day-counted unbundled HRG: `hrg`, "*" and the day count, which is
// `record`'s item `day_item` as received when it is present, non-empty and not "0", else "1".
std::string DayCountedHrg(std::string_view hrg, const DataRecord& record,
                          std::string_view day_item);

class UnbundledLogic {
 public:
  // Binds the first tables, "UNPCC"/"TRETSPEF" when the logic name "UNPCC" exists (without it
  // the specialty check is simply not made), then the second tables. Starts from an unprepared
  // object, so false leaves it unprepared.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               const CodeDeleteLogic* code_delete, std::string* error = nullptr);
  bool IsPrepared() const { return prepared_; }
  void Reset() { *this = UnbundledLogic{}; }

  // Appends to "UnbundledHRG" and "ProcedureOld", blanks matched codes in "Procedure", sets the
  // gate trigger items and adds the UZ05/UZ06 errors. False when an unbundled "UZ01Z" was
  // appended, or when unprepared (then nothing is done).
  bool Run(DataRecord& episode) const;
  // Searches each procedure in the first round of `prefetch`, keeping the lists of the
  // tables that hold it; changes nothing.
  void Prefetch(const DataRecord& episode, TriggerPrefetch& prefetch) const;
  // Whether its tables are large enough for Prefetch to do anything.
  bool PrefetchPays() const { return procedure_index_.PrefetchPays(); }

 private:
  struct ProcedureTable {
    std::string_view name;
    const TriggerCodeTable* table = nullptr;
  };
  static constexpr std::size_t kFirstTableCount = 5;
  static constexpr std::size_t kSecondTableCount = 4;
  // A procedure code's groups in each of the first tables, then in each of the second: one
  // search a procedure instead of one a table.
  using ProcedureIndex = TriggerIndex<kFirstTableCount + kSecondTableCount>;

  // Looks the code at `position` of `procedures` up in `tables` in order, its groups in each
  // being `groups` (of the same order; null: the table lacks it). At the first hit: appends
  // its HRG, keeps a combined ("+") code in "ProcedureOld" and blanks the codes the match
  // used; clears *ok for "UZ01Z" (with the UZ05/UZ06 error when `report_errors`).
  void AppendFromProcedureTables(const ProcedureTable* tables, const GroupList* const* groups,
                                 std::size_t table_count, std::size_t position,
                                 StringList& procedures, DataRecord& episode, bool report_errors,
                                 bool* ok) const;
  // The once-per-episode lookup of "TRETSPEF" in "UNPCC"; clears *ok for "UZ01Z".
  void AppendSpecialtyHrg(DataRecord& episode, bool* ok) const;

  bool prepared_ = false;
  std::array<ProcedureTable, kFirstTableCount> first_tables_{};
  const TriggerCodeTable* specialty_table_ = nullptr;  // none when "UNPCC" is not in the store
  std::array<ProcedureTable, kSecondTableCount> second_tables_{};
  ProcedureIndex procedure_index_;
  const AttributeLists* attributes_ = nullptr;
  const CodeDeleteLogic* code_delete_ = nullptr;
};

}  // namespace tessel

#endif  // TESSEL_APC_UNBUNDLED_LOGIC_H_
