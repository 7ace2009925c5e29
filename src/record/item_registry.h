// Every data item name the plug-in knows gets a small id once, so that records keep items in a
// table by id and steps find them by index. The well-known names (item_names.h) hold the first
// ids from the start; names that only the tables bring (rule clauses, validated fields, output
// lists) are registered while a method is prepared. A name a request brings that no one
// registered has no id: records keep it apart by its text (the overflow path of item_table.h),
// so a request never grows the registry. Ids and names stay valid for the process's lifetime.
// Not thread-safe: registration happens while preparing, never while grouping.
#ifndef TESSEL_RECORD_ITEM_REGISTRY_H_
#define TESSEL_RECORD_ITEM_REGISTRY_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "record/field_kind_table.h"
#include "record/item_names.h"

namespace tessel {

// The id of `name`, or kNoItemId when it was never registered.
ItemId FindItemId(std::string_view name);
// The id of `name`, registering it first when it has none.
ItemId RegisterItemName(std::string_view name);
// REQUIRES: `id` came from this registry.
inline const std::string& ItemName(ItemId id);
// The name's kind as the field kind table gives it. REQUIRES: `id` came from this registry.
inline FieldKind ItemKind(ItemId id);
// How many names hold ids.
std::size_t RegisteredItemCount();

// By id, filled by the registry alone; read inline, since every item a record adds reads its
// name here.
namespace item_registry_detail {
extern std::vector<const std::string*> names_by_id;
extern std::vector<FieldKind> kinds_by_id;
}  // namespace item_registry_detail

inline const std::string& ItemName(ItemId id) {
  return *item_registry_detail::names_by_id[static_cast<uint32_t>(id)];
}
inline FieldKind ItemKind(ItemId id) {
  return item_registry_detail::kinds_by_id[static_cast<uint32_t>(id)];
}

}  // namespace tessel

#endif  // TESSEL_RECORD_ITEM_REGISTRY_H_
