#include "refdata/combination_logic.h"

#include "refdata/step_binding.h"

#include <cstddef>
#include <string>

#include <boost/dynamic_bitset.hpp>

#include "refdata/clause_scan.h"
#include "refdata/trigger_selector.h"

namespace tessel {

namespace {

// Tells the trace which combination row is tried, then tries its rule, telling that too.
TESSEL_TRACE_PATH bool TriedCombination(TraceSink& trace, const TriggerEntry& entry,
                                        std::string_view code, std::size_t position,
                                        DataRecord& record, const AttributeLists& attributes) {
  trace.Note("Combination",
             {TraceFact::Row("Row", ReferenceData::TracedFileName(kCombinationFile),
                             entry.row),
              TraceFact::Text("Code", code), TraceFact::Number("Position", int64_t(position)),
              TraceFact::Text("Into", entry.hrg),
              TraceFact::Text("Rule", entry.rule ? entry.rule->name : "")});
  return EvaluateRuleTraced(entry.rule, record, attributes, /*dgvp_mode=*/false, trace);
}

}  // namespace

bool CombinationLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                               const CodeDeleteLogic* deleter, std::string* error) {
  Reset();
  const StepBinder bind(data, "CombinationLogic", error);
  if (!bind.Attributes(attributes, /*must_be_built=*/false) ||
      !bind.Require(deleter, "the code deletion step")) {
    return false;
  }
  const CodeList* site = bind.List("Site");
  const CodeList* approach = site ? bind.List("Approach") : nullptr;
  if (!approach) return false;
  site_ = site;
  approach_ = approach;
  attributes_ = attributes;
  combinations_ = &data.combinations();
  deleter_ = deleter;
  prepared_ = true;
  return true;
}

bool CombinationLogic::Run(DataRecord& record) const {
  TracedStep traced(record, "CombinationLogic");
  if (!prepared_) return traced.Done(false);
  StringList& codes = record.List(item::Procedure);
  record.SetItem(item::GateTriggerField, "Procedure");
  boost::dynamic_bitset<>& marks = marks_;
  TraceSink* const trace = TraceOf(record);
  // Each element is looked at with the text it has when its turn comes, so a code blanked or
  // replaced by an earlier combination is not combined again under its old name.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    auto found = combinations_->find(codes[i]);
    if (found == combinations_->end()) continue;
    SetGateTrigger(record, "Procedure", i);
    for (const TriggerEntry& entry : found->second) {
      if (!entry.rule) continue;
      const bool holds =
          trace ? TriedCombination(*trace, entry, codes[i], i, record, *attributes_)
                : EvaluateRule(entry.rule, record, *attributes_, /*dgvp_mode=*/false);
      if (!holds) continue;
      marks.resize(codes.size());
      marks.reset();
      deleter_->MarkClauseList(i, entry.rule, codes, marks, MarkMode::kStrict);
      for (std::size_t m = marks.find_first(); m != boost::dynamic_bitset<>::npos;
           m = marks.find_next(m)) {
        codes.Set(m, std::string_view());
      }
      // After the blanking, so the combined code survives even when its rule marked it.
      codes.Set(i, entry.hrg);
      break;
    }
  }
  return traced.Done(true);
}

}  // namespace tessel
