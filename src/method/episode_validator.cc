#include "method/episode_validator.h"

#include <memory>
#include <utility>

#include "record/item_registry.h"
#include "refdata/cache_hint.h"

namespace tessel {

namespace {

TESSEL_TRACE_PATH void NoteFieldChecked(TraceSink& trace, const FieldDefinition& field, bool valid) {
  trace.Note("Field",
             {TraceFact::Text("Field", field.name), TraceFact::Text("List", field.list_name),
              TraceFact::Text("File",
                              field.list_name.empty()
                                  ? std::string_view()
                                  : ReferenceData::TracedFileName(kValidationListsFile)),
              TraceFact::Flag("BlankAllowed", field.allow_blank), TraceFact::Flag("Valid", valid)});
}

// Whether the record holds a value of the field that passes: nearly every field of nearly every
// record. Tested in the loop over the fields, so that only a value that fails pays for the call
// that reports and repairs it. Only read here, so a trace need not be told of the record.
inline bool HoldsAcceptedValue(const FieldDefinition& field, const DataRecord& record) {
  const auto* text = record.FindItem(field.id);
  if (!text || text->size() == 0) return false;
  const std::string_view value(text->data(), text->size());
  // Packed values stand for a list, so there is no need to ask first whether one is given.
  if (const ShortTextSet* values = field.short_values.get()) return values->contains(value);
  return field.Accepts(value);
}

// Whether every element of the list passes: nearly every list of nearly every record. Only
// read, with the choice of search made once for the list rather than for each element.
bool AllElementsAccepted(const FieldDefinition& field, const StringList& elements) {
  auto passes = [&field](const auto& element, const auto& accepts) {
    const std::string_view text(element.data(), element.size());
    return (text.empty() && field.allow_blank) || accepts(text);
  };
  if (const ShortTextSet* values = field.short_values.get()) {
    for (const auto& element : elements) {
      if (!passes(element, [values](std::string_view text) { return values->contains(text); })) {
        return false;
      }
    }
    return true;
  }
  if (!field.valid_values) return true;
  for (const auto& element : elements) {
    if (!passes(element, [&field](std::string_view text) { return field.Accepts(text); })) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool EpisodeValidator::AddField(std::string_view name, std::string_view list_name,
                                bool allow_blank, std::string_view default_value,
                                std::string_view error_field, std::string_view flag_field) {
  FieldDefinition field;
  field.name.assign(name);
  field.allow_blank = allow_blank;
  field.kind = LookupFieldKind(name);
  field.default_value.assign(default_value);
  field.error_field.assign(error_field);
  field.flag_field.assign(flag_field);
  if (!list_name.empty()) {
    if (!lists_) return false;
    auto it = lists_->find(list_name);
    if (it == lists_->end()) return false;
    field.valid_values = &it->second;
    field.list_name.assign(list_name);
    field.prefetch_values = WorthPrefetching(it->second.size());
    auto packed = std::make_shared<ShortTextSet>();
    if (packed->Assign(it->second)) {
      field.short_values = std::move(packed);
    } else {
      auto wide = std::make_shared<WideTextSet>();
      if (wide->Assign(it->second)) field.wide_values = std::move(wide);
    }
  }
  field.id = RegisterItemName(field.name);
  if (!field.flag_field.empty()) field.flag_id = RegisterItemName(field.flag_field);
  if (field.kind == FieldKind::kList && field.prefetch_values) {
    prefetched_lists_.push_back(fields_.size());
  }
  fields_.push_back(std::move(field));
  return true;
}

void EpisodeValidator::PrefetchListValues(const DataRecord& record) const {
  for (const std::size_t index : prefetched_lists_) {
    const FieldDefinition& field = fields_[index];
    const StringList* elements = record.FindList(field.id);
    if (!elements) continue;
    for (const Text& element : *elements) field.PrefetchValue(element);
  }
}

bool EpisodeValidator::ValidateField(const FieldDefinition& field, DataRecord& record) const {
  switch (field.kind) {
    case FieldKind::kSingle:
      return HoldsAcceptedValue(field, record) || ValidateSingle(field, record);
    case FieldKind::kList:
      return ValidateList(field, record);
    case FieldKind::kUnknown:
      break;
  }
  return true;
}

bool EpisodeValidator::Validate(DataRecord& record) const {
  TracedStep traced(record, "Validation");
  // Each code of a list is searched in a table of thousands, mostly a miss of every cache
  // level on a full table set; asking for all of them first lets those misses overlap.
  if (!prefetched_lists_.empty()) PrefetchListValues(record);
  bool result = true;
  TraceSink* trace = traced.sink();
  if (__builtin_expect(trace != nullptr, 0)) {
    for (const FieldDefinition& field : fields_) {
      const bool valid = ValidateField(field, record);
      if (!valid) result = false;
      NoteFieldChecked(*trace, field, valid);
    }
  } else {
    // The same without the trace, which most records have not: the loop tests nothing else.
    for (const FieldDefinition& field : fields_) {
      if (!ValidateField(field, record)) result = false;
    }
  }
  return traced.Done(result);
}

bool EpisodeValidator::ValidateSingle(const FieldDefinition& field, DataRecord& record) const {
  const std::string& reported = field.error_field.empty() ? field.name : field.error_field;
  const Text* text = record.FindItem(field.id);
  if (text && !text->empty()) {
    if (field.Accepts(*text)) return true;
    // The error keeps the value as it arrived; the repair comes after it.
    record.AddError(ErrorRecord::Make(reported, *text, kMsgInvalid, Section()));
    if (!field.default_value.empty()) record.SetItem(field.id, field.default_value);
    if (field.flag_id != kNoItemId) record.AddItem(field.flag_id, "F");
    return false;
  }
  if (field.allow_blank) return true;
  // A missing value is reported, never defaulted; only an absent item is created, so that the
  // response shows the field the host left out.
  if (!text) record.AddItem(field.id, "");
  record.AddError(ErrorRecord::Make(reported, "", kMsgBlank, Section()));
  return false;
}

bool EpisodeValidator::ValidateList(const FieldDefinition& field, DataRecord& record) const {
  const StringList* found = std::as_const(record).FindList(field.id);
  if (!found) {
    if (field.allow_blank) return true;
    record.List(field.id);
    record.AddError(ErrorRecord::MakeAt(field.name, "", 0, kMsgBlank, Section()));
    return false;
  }
  // A present but empty list passes even when blanks are not allowed: only absence is "blank".
  if (AllElementsAccepted(field, *found)) return true;
  // Taken for change only now, so that a trace hears of the records whose lists change.
  StringList* elements = record.FindList(field.id);
  bool result = true;
  for (std::size_t position = 0; position < elements->size(); ++position) {
    const Text& element = (*elements)[position];
    if (element.empty() && field.allow_blank) continue;
    if (field.Accepts(element)) continue;
    result = false;
    record.AddError(
        ErrorRecord::MakeAt(field.name, element, position, kMsgInvalid, Section()));
    if (!field.default_value.empty()) elements->Set(position, field.default_value);
  }
  return result;
}

}  // namespace tessel
