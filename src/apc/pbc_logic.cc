#include "apc/pbc_logic.h"

#include <string>

#include "refdata/trigger_selector.h"

namespace tessel {

namespace {
constexpr char kNoPbc[] = "PBC02U1";
}  // namespace

bool PBCLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                       std::string* error) {
  Reset();
  const StepBinder bind(data, "PBCLogic", error);
  if (!bind.Attributes(attributes, /*must_be_built=*/false)) return false;
  return bind.Trigger("PBC1", "ICD", attributes, &pbc_);
}

void PBCLogic::AddPbcFor(std::string_view diagnosis, DataRecord& record) const {
  const std::string code(diagnosis);
  TriggerMatch match = pbc_.Select(code, record);
  record.AddItem(item::PBC, match ? std::string_view(match.entry->hrg) : std::string_view(kNoPbc));
}

void PBCLogic::PrefetchEpisode(const DataRecord& record, TriggerPrefetch& prefetch) const {
  if (!pbc_.PrefetchPays()) return;
  const StringList* diagnoses = record.FindList(item::Diagnosis);
  if (diagnoses && !diagnoses->empty()) pbc_.Prefetch(diagnoses->front(), prefetch);
}

bool PBCLogic::RunEpisode(DataRecord& record) const {
  TracedStep traced(record, "PBCLogic");
  if (!IsPrepared()) return traced.Done(false);
  const StringList& diagnoses = record.List(item::Diagnosis);
  // Only an empty list means "no diagnosis"; a blank primary entry is looked up like any code.
  if (diagnoses.empty()) {
    record.AddItem(item::PBC, kNoPbc);
  } else {
    AddPbcFor(diagnoses[0], record);
  }
  return traced.Done(true);
}

bool PBCLogic::RunSpell(DataRecord& spell) const {
  TracedStep traced(spell, "PBCLogic");
  if (!IsPrepared()) return traced.Done(false);
  const Text primary = spell.Item(item::PDiag);
  if (primary.empty()) {
    spell.AddItem(item::PBC, kNoPbc);
  } else {
    AddPbcFor(primary, spell);
  }
  return traced.Done(true);
}

}  // namespace tessel
