#include "refdata/step_binding.h"

#include "refdata/cache_hint.h"

namespace tessel {

namespace {

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

}  // namespace

bool StepBinder::Fail(std::string_view what) const {
  if (error_) {
    *error_ = step_;
    *error_ += " could not bind ";
    *error_ += what;
  }
  return false;
}

bool StepBinder::Require(const void* found, std::string_view what) const {
  return found ? true : Fail(what);
}

const TriggerCodeTable* StepBinder::TriggerTable(std::string_view logic,
                                                 std::string_view field) const {
  const TriggerCodeTable* table = data_.FindTriggerTable(logic, field);
  if (!table) Fail("logic " + Quoted(logic) + ", field " + Quoted(field));
  return table;
}

const GroupList* StepBinder::TriggerGroups(std::string_view logic, std::string_view field,
                                           std::string_view code) const {
  const GroupList* groups = data_.FindTriggerGroups(logic, field, code);
  if (!groups) {
    Fail("logic " + Quoted(logic) + ", field " + Quoted(field) + ", code " + Quoted(code));
  }
  return groups;
}

const CodeList* StepBinder::List(std::string_view name) const {
  const CodeList* list = data_.FindCodeList(name);
  if (!list) Fail("code list " + Quoted(name));
  return list;
}

bool StepBinder::Attributes(const AttributeLists* attributes, bool must_be_built) const {
  if (!attributes) return Fail("the attribute lists");
  if (must_be_built && !attributes->IsBuilt()) {
    return Fail("the attribute lists (code lists \"Approach\" and \"Site\")");
  }
  return true;
}

bool StepBinder::Trigger(std::string_view logic, std::string_view field,
                         const AttributeLists* attributes, BoundTrigger* bound) const {
  const TriggerCodeTable* table = TriggerTable(logic, field);
  if (!table) return false;
  bound->table_ = table;
  bound->attributes_ = attributes;
  bound->prefetch_ = WorthPrefetching(table->size());
  return true;
}

bool BuildAttributeLists(const ReferenceData& data, AttributeLists* attributes,
                         std::string* error) {
  const StepBinder bind(data, "AttributeLists", error);
  if (!bind.List("Approach") || !bind.List("Site")) return false;
  return attributes->Build(data);
}

}  // namespace tessel
