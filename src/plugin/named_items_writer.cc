#include "plugin/named_items_writer.h"

#include <algorithm>

#include <boost/unordered/unordered_flat_map.hpp>

#include "record/string_hash.h"

namespace tessel {

namespace {

// Up to this many names, walking the list is as cheap as anything.
constexpr std::size_t kPlainListSize = 16;

bool Holds(const DataRecord& record, std::string_view name, FieldKind kind) {
  return kind == FieldKind::kSingle ? record.FindItem(name) != nullptr
                                    : record.FindList(name) != nullptr;
}

}  // namespace

void WriteNamedItem(JsonWriter& writer, const DataRecord& record, std::string_view name) {
  switch (LookupFieldKind(name)) {
    case FieldKind::kSingle:
      if (const Text* text = record.FindItem(name)) WriteMember(writer, name, *text);
      return;
    case FieldKind::kList:
      if (const StringList* list = record.FindList(name)) {
        WriteKey(writer, name);
        writer.StartArray();
        for (const Text& text : *list) WriteString(writer, text);
        writer.EndArray();
      }
      return;
    case FieldKind::kUnknown:
      return;
  }
}

void WriteNamedItems(JsonWriter& writer, const DataRecord& record, const StringList& names) {
  for (const Text& name : names) WriteNamedItem(writer, record, name);
}

NamedItemsWriter::NamedItemsWriter(const StringList& names) : names_(names) {
  if (names.size() <= kPlainListSize) return;
  plain_ = false;
  // Names that are no known data item never write anything, so they are left out here; the
  // known ones are few, whatever the list's length.
  boost::unordered_flat_map<std::string_view, std::size_t, StringHash, StringEqual> index;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    const FieldKind kind = LookupFieldKind(name);
    if (kind == FieldKind::kUnknown) continue;
    auto [at, added] = index.emplace(name, distinct_.size());
    if (added) distinct_.push_back(Name{name, kind, {}});
    distinct_[at->second].places.push_back(static_cast<uint32_t>(i));
  }
}

void NamedItemsWriter::Write(JsonWriter& writer, const DataRecord& record) {
  if (plain_) {
    WriteNamedItems(writer, record, names_);
    return;
  }
  places_.clear();
  std::size_t held = 0;
  for (const Name& name : distinct_) {
    if (!Holds(record, name.text, name.kind)) continue;
    places_.insert(places_.end(), name.places.begin(), name.places.end());
    ++held;
  }
  // Each name's places are in order already; only several names need merging.
  if (held > 1) std::sort(places_.begin(), places_.end());
  for (uint32_t place : places_) WriteNamedItem(writer, record, names_[place]);
}

}  // namespace tessel
