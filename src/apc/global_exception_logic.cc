#include "apc/global_exception_logic.h"

#include "record/error_record.h"
#include "refdata/trigger_selector.h"

namespace tessel {

namespace {
// Reported word for word, misspelling included: hosts compare the text.
constexpr char kChapterUText[] = "Global exception grouped to chaper U";
}  // namespace

bool GlobalExceptionLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                                   std::string* error) {
  Reset();
  const StepBinder bind(data, "GlobalExceptionLogic", error);
  if (!bind.Attributes(attributes, /*must_be_built=*/false)) return false;
  const GroupList* exception_groups = bind.TriggerGroups("Core5", "Default", "0");
  if (!exception_groups) return false;
  exception_groups_ = exception_groups;
  attributes_ = attributes;
  prepared_ = true;
  return true;
}

bool GlobalExceptionLogic::Run(DataRecord& record) const {
  TracedStep traced(record, "GlobalExceptionLogic");
  if (!prepared_) return traced.Done(false);
  TriggerMatch match = SelectTrigger(*exception_groups_, record, *attributes_, false);
  if (!match) return traced.Done(true);
  const std::string& hrg = match.entry->hrg;
  if (!hrg.empty() && hrg[0] == 'U') {
    record.AddError(ErrorRecord::FreeText("EPISODE", kChapterUText));
  }
  record.SetItem(item::ExceptHRG, hrg);
  return traced.Done(true);
}

}  // namespace tessel
