#include "record/data_record.h"

namespace tessel {

const std::string* DataRecord::FindItem(std::string_view name) const {
  auto it = items.find(name);
  return it == items.end() ? nullptr : &it->second;
}

std::string* DataRecord::FindItem(std::string_view name) {
  auto it = items.find(name);
  return it == items.end() ? nullptr : &it->second;
}

std::string_view DataRecord::ItemText(std::string_view name) const {
  const std::string* text = FindItem(name);
  return text ? std::string_view(*text) : std::string_view();
}

std::string& DataRecord::Item(std::string_view name) {
  auto it = items.find(name);
  if (it != items.end()) return it->second;
  return items.emplace(std::string(name), std::string()).first->second;
}

void DataRecord::SetItem(std::string_view name, std::string_view value) {
  Item(name).assign(value);
}

bool DataRecord::AddItem(std::string_view name, std::string_view value) {
  if (FindItem(name)) return false;
  items.emplace(std::string(name), std::string(value));
  return true;
}

const StringList* DataRecord::FindList(std::string_view name) const {
  auto it = lists.find(name);
  return it == lists.end() ? nullptr : &it->second;
}

StringList* DataRecord::FindList(std::string_view name) {
  auto it = lists.find(name);
  return it == lists.end() ? nullptr : &it->second;
}

StringList& DataRecord::List(std::string_view name) {
  auto it = lists.find(name);
  if (it != lists.end()) return it->second;
  return lists.emplace(std::string(name), StringList()).first->second;
}

}  // namespace tessel
