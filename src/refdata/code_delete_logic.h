// Blanks the procedure codes a trigger match used: the trigger code, the attribute codes
// (approach and site) that follow it, and the codes the selecting rules relied on. Blanking
// keeps the list's length, so gate positions stay valid. Holds references into a
// ReferenceData; valid until that store is loaded again.
#ifndef TESSEL_REFDATA_CODE_DELETE_LOGIC_H_
#define TESSEL_REFDATA_CODE_DELETE_LOGIC_H_

#include <cstddef>
#include <string>
#include <string_view>

#include <boost/dynamic_bitset.hpp>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/trigger_selector.h"

namespace tessel {

enum class MarkMode { kLenient, kStrict };

class CodeDeleteLogic {
 public:
  // Looks up "Approach" and "Site"; false (and unprepared) when either is absent.
  bool Prepare(const ReferenceData& data, std::string* error = nullptr);
  bool IsPrepared() const { return prepared_; }
  void Reset() { *this = CodeDeleteLogic{}; }

  // A key of "Approach" or "Site".
  bool IsAttributeCode(std::string_view code) const;

  // Sets marks for the clauses of `rule` on "Procedure". Does nothing when unprepared or
  // there is no rule. REQUIRES: marks.size() == codes.size().
  void MarkClauseList(std::size_t trigger_position, const Rule* rule, const StringList& codes,
                      boost::dynamic_bitset<>& marks, MarkMode mode) const;

  // Lenient deletion after `match` selected the code at `trigger_position` of `codes`.
  void DeleteAfterTriggerMatch(std::size_t trigger_position, const TriggerMatch& match,
                               StringList& codes) const;

 private:
  bool prepared_ = false;
  const CodeList* site_ = nullptr;
  const CodeList* approach_ = nullptr;
  // The marks of the latest deletion, kept so that their room is made once, not per call.
  mutable boost::dynamic_bitset<> marks_;
};

}  // namespace tessel

#endif  // TESSEL_REFDATA_CODE_DELETE_LOGIC_H_
