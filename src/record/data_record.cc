#include "record/data_record.h"

namespace tessel {

const std::string* DataRecord::FindItem(std::string_view name) const {
  auto it = items.find(name);
  return it == items.end() ? nullptr : &it->second;
}

std::string* DataRecord::FindItem(std::string_view name) {
  Touch();
  auto it = items.find(name);
  return it == items.end() ? nullptr : &it->second;
}

std::string_view DataRecord::ItemText(std::string_view name) const {
  const std::string* text = FindItem(name);
  return text ? std::string_view(*text) : std::string_view();
}

namespace {

// Names up to this long are copied without touching the heap.
const std::size_t kShortName = std::string().capacity();

}  // namespace

// One search whether or not the item is there (try_emplace builds no node when it is), but
// a name too long to copy for free is looked for first, since it is most often there.
std::string& DataRecord::Item(std::string_view name) {
  Touch();
  if (name.size() > kShortName) {
    if (std::string* text = FindItem(name)) return *text;
  }
  return items.try_emplace(std::string(name)).first->second;
}

void DataRecord::SetItem(std::string_view name, std::string_view value) {
  Touch();
  if (name.size() > kShortName) {
    if (std::string* text = FindItem(name)) {
      text->assign(value);
      return;
    }
  }
  // A new item's text is made from the value at once rather than made empty and assigned.
  auto [it, inserted] = items.try_emplace(std::string(name), value);
  if (!inserted) it->second.assign(value);
}

bool DataRecord::AddItem(std::string_view name, std::string_view value) {
  Touch();
  if (name.size() > kShortName && FindItem(name)) return false;
  auto [it, inserted] = items.try_emplace(std::string(name));
  if (inserted) it->second.assign(value);
  return inserted;
}

const StringList* DataRecord::FindList(std::string_view name) const {
  auto it = lists.find(name);
  return it == lists.end() ? nullptr : &it->second;
}

StringList* DataRecord::FindList(std::string_view name) {
  Touch();
  auto it = lists.find(name);
  return it == lists.end() ? nullptr : &it->second;
}

StringList& DataRecord::List(std::string_view name) {
  Touch();
  if (name.size() > kShortName) {
    if (StringList* list = FindList(name)) return *list;
  }
  return lists.try_emplace(std::string(name)).first->second;
}

void DataRecord::TellTouched() { trace->Touched(*this); }

}  // namespace tessel
