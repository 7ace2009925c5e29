// Writes a record's items by a list of names, as the answer gives outputs and extra items: each
// name in list order, as its kind says (a string, or an array of strings), nothing for a name
// the record lacks or that is no known data item, and a name listed twice written twice.
// A request may list many thousands of extra episode items for many thousands of episodes, so
// NamedItemsWriter, made once for the list, costs each record what it writes rather than the
// length of the list.
#ifndef TESSEL_PLUGIN_NAMED_ITEMS_WRITER_H_
#define TESSEL_PLUGIN_NAMED_ITEMS_WRITER_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "plugin/json_writer.h"
#include "record/data_record.h"
#include "record/field_kind_table.h"

namespace tessel {

// One name, looked up in the record as its kind says.
void WriteNamedItem(JsonWriter& writer, const DataRecord& record, std::string_view name);

// Every name of `names` in order.
void WriteNamedItems(JsonWriter& writer, const DataRecord& record, const StringList& names);

// The same bytes as WriteNamedItems for record after record. Keeps a reference to `names`.
// Not thread-safe (it reuses a scratch list).
class NamedItemsWriter {
 public:
  explicit NamedItemsWriter(const StringList& names);
  void Write(JsonWriter& writer, const DataRecord& record);

 private:
  // A distinct known name with its places in the list, in order.
  struct Name {
    std::string_view text;
    FieldKind kind;
    std::vector<uint32_t> places;
  };

  const StringList& names_;
  bool plain_ = true;  // a short list is simply walked
  std::vector<Name> distinct_;
  std::vector<uint32_t> places_;  // of the names the record holds, for one Write
};

}  // namespace tessel

#endif  // TESSEL_PLUGIN_NAMED_ITEMS_WRITER_H_
