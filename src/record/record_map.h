// The map of a record's items or lists by name is the item table (item_table.h): names the
// registry knows are kept by id, any other by its text, and the part of a standard unordered
// map that records use (find, try_emplace, operator[], erase by name, size, reserve, clear and
// iteration in no particular order) works alike for both.
#ifndef TESSEL_RECORD_RECORD_MAP_H_
#define TESSEL_RECORD_RECORD_MAP_H_

#include "record/item_table.h"

namespace tessel {

template <typename V>
using RecordMap = ItemTable<V>;

}  // namespace tessel

#endif  // TESSEL_RECORD_RECORD_MAP_H_
