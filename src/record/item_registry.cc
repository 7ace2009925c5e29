#include "record/item_registry.h"

#include <cstdint>
#include <deque>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "record/string_hash.h"

namespace tessel {

namespace {

struct Registry {
  // A deque, so that a name's text stays put as others are added: records refer to it.
  std::deque<std::string> names;
  boost::unordered_flat_map<std::string_view, ItemId, StringHash, StringEqual> ids;

  Registry() {
    for (std::string_view name : kWellKnownItemNames) Add(name);
  }

  ItemId Add(std::string_view name) {
    const ItemId id = static_cast<ItemId>(names.size());
    names.emplace_back(name);
    item_registry_detail::names_by_id.push_back(&names.back());
    item_registry_detail::kinds_by_id.push_back(LookupFieldKind(name));
    ids.emplace(std::string_view(names.back()), id);
    return id;
  }
};

}  // namespace

// Defined before the registry, so that they are built before it fills them.
std::vector<const std::string*> item_registry_detail::names_by_id;
std::vector<FieldKind> item_registry_detail::kinds_by_id;

namespace {

// Built while the library loads, before any export can be called; the kind table it reads
// is made on first use, so the order in which the library's tables are built does not matter.
Registry the_registry;

Registry& TheRegistry() { return the_registry; }

}  // namespace

ItemId FindItemId(std::string_view name) {
  const Registry& registry = TheRegistry();
  auto it = registry.ids.find(name);
  return it == registry.ids.end() ? kNoItemId : it->second;
}

ItemId RegisterItemName(std::string_view name) {
  Registry& registry = TheRegistry();
  auto it = registry.ids.find(name);
  return it == registry.ids.end() ? registry.Add(name) : it->second;
}

std::size_t RegisteredItemCount() { return TheRegistry().names.size(); }

}  // namespace tessel
