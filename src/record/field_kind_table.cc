#include "record/field_kind_table.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include "record/item_names.h"
#include "record/string_hash.h"

namespace tessel {

namespace {

using KindMap = boost::unordered_flat_map<std::string_view, FieldKind, StringHash, StringEqual>;

KindMap BuildKindMap() {
  KindMap map;
  // The well-known names hold the lists first, then the single items; the working items
  // after them are not data items of a response.
  for (std::size_t i = 0; i < kWellKnownSingleEnd; ++i) {
    map.emplace(kWellKnownItemNames[i],
                i < kWellKnownListEnd ? FieldKind::kList : FieldKind::kSingle);
  }
  return map;
}

// Made on first use: the item registry reads it while the library loads.
const KindMap& Kinds() {
  static const KindMap kinds = BuildKindMap();
  return kinds;
}

}  // namespace

FieldKind LookupFieldKind(std::string_view name) {
  const KindMap& kinds = Kinds();
  auto it = kinds.find(name);
  return it == kinds.end() ? FieldKind::kUnknown : it->second;
}

}  // namespace tessel
