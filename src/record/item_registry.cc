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
  std::vector<FieldKind> kinds;
  boost::unordered_flat_map<std::string_view, ItemId, StringHash, StringEqual> ids;

  Registry() {
    for (std::string_view name : kWellKnownItemNames) Add(name);
  }

  ItemId Add(std::string_view name) {
    const ItemId id = static_cast<ItemId>(names.size());
    names.emplace_back(name);
    kinds.push_back(LookupFieldKind(name));
    ids.emplace(std::string_view(names.back()), id);
    return id;
  }
};

// Made on first use, so that it never depends on the order in which the library's other
// tables are built while it loads.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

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

const std::string& ItemName(ItemId id) {
  return TheRegistry().names[static_cast<uint32_t>(id)];
}

FieldKind ItemKind(ItemId id) { return TheRegistry().kinds[static_cast<uint32_t>(id)]; }

std::size_t RegisteredItemCount() { return TheRegistry().names.size(); }

}  // namespace tessel
