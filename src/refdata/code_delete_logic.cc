#include "refdata/code_delete_logic.h"

#include "refdata/step_binding.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "refdata/clause_scan.h"

namespace tessel {

namespace {

constexpr std::string_view kProcedure = "Procedure";

// The marks a nested clause has set so far, kept apart from the operation's marks until the
// clause ends, because an unrelated code throws away the marks of the nest it breaks.
using NestMarks = boost::container::small_vector<std::size_t, 16>;

}  // namespace

bool CodeDeleteLogic::Prepare(const ReferenceData& data, std::string* error) {
  Reset();
  const StepBinder bind(data, "CodeDeleteLogic", error);
  const CodeList* approach = bind.List("Approach");
  const CodeList* site = approach ? bind.List("Site") : nullptr;
  if (!site) return false;
  approach_ = approach;
  site_ = site;
  prepared_ = true;
  return true;
}

bool CodeDeleteLogic::IsAttributeCode(std::string_view code) const {
  return InList(site_, code) || InList(approach_, code);
}

void CodeDeleteLogic::MarkClauseList(std::size_t trigger_position, const Rule* rule,
                                     const StringList& codes, boost::dynamic_bitset<>& marks,
                                     MarkMode mode) const {
  if (!prepared_ || !rule) return;
  // Every mark stays inside both the list and the bit set, even if a caller got the sizes
  // wrong.
  const std::size_t size = std::min(codes.size(), marks.size());
  const bool lenient = mode == MarkMode::kLenient;

  for (const RuleClause& clause : rule->clauses) {
    if (clause.data_item != kProcedure) continue;
    switch (clause.type) {
      case RuleType::kDataItemInList: {
        // A listed main code takes the attribute codes right after it along (lenient mode);
        // they may run past `to`, and the first other code ends the clause.
        const IndexRange range = ClauseIndexRange(clause.from, INT32_MAX, size);
        const int64_t last = clause.to;  // 1-based
        bool following = false;
        for (std::size_t i = range.begin; i < range.end; ++i) {
          const Text& code = codes[i];
          if (following) {
            if (!IsAttributeCode(code)) break;
            marks.set(i);
            continue;
          }
          if (static_cast<int64_t>(i) + 1 > last) break;
          if (!InList(clause.list, code)) continue;
          marks.set(i);
          if (lenient) following = !IsAttributeCode(code);
        }
        break;
      }
      case RuleType::kNestedDataItemInList: {
        const IndexRange range = ClauseIndexRange(clause.from, clause.to, size);
        const int64_t threshold = clause.threshold;
        int64_t phase = 1;
        NestMarks own;
        for (std::size_t i = range.begin; i < range.end; ++i) {
          const Text& code = codes[i];
          const int32_t* value = FindListValue(clause.list, code);
          bool at_start = true;
          if (phase > 1) {
            if (!IsAttributeCode(code)) {
              own.clear();
              phase = 1;
            } else {
              at_start = false;
              // In strict mode only codes whose list value equals the phase are taken; the
              // phase stays at 2 once the nest has started.
              if (lenient || (value && *value == phase)) own.push_back(i);
            }
          }
          if (at_start && value && *value == 1) {
            own.push_back(i);
            phase = 2;
          }
          if (phase > threshold) break;
        }
        for (std::size_t i : own) marks.set(i);
        break;
      }
      case RuleType::kRelDataItemInList: {
        for (std::size_t i = trigger_position + 1; i < size && i > trigger_position; ++i) {
          const Text& code = codes[i];
          if (!IsAttributeCode(code)) break;
          if (lenient || InList(clause.list, code)) {
            marks.set(i);
            break;
          }
        }
        break;
      }
      case RuleType::kNextDataItemInList: {
        const std::size_t next = trigger_position + 1;
        if (next > trigger_position && next < size &&
            (lenient || InList(clause.list, codes[next]))) {
          marks.set(next);
        }
        break;
      }
      default:
        break;
    }
  }
}

void CodeDeleteLogic::DeleteAfterTriggerMatch(std::size_t trigger_position,
                                              const TriggerMatch& match,
                                              StringList& codes) const {
  boost::dynamic_bitset<>& marks = marks_;
  marks.resize(codes.size());
  marks.reset();
  if (prepared_) {
    MarkClauseList(trigger_position, match.group ? match.group->rule : nullptr, codes, marks,
                   MarkMode::kLenient);
    MarkClauseList(trigger_position, match.entry ? match.entry->rule : nullptr, codes, marks,
                   MarkMode::kLenient);
    if (trigger_position < codes.size()) {
      marks.set(trigger_position);
      // The trigger's own qualifiers go with it; codes blanked earlier do not end them.
      for (std::size_t i = trigger_position + 1; i < codes.size(); ++i) {
        const Text& code = codes[i];
        if (!code.empty() && !IsAttributeCode(code)) break;
        marks.set(i);
      }
    }
  }
  // Blank rather than erase, so that positions of the codes after them stay valid.
  for (std::size_t i = marks.find_first(); i != boost::dynamic_bitset<>::npos;
       i = marks.find_next(i)) {
    codes.Set(i, std::string_view());
  }
}

}  // namespace tessel
