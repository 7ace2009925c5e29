// One spell or one episode: a success flag, the errors found on it, and its data items. A data
// item is absent, present and empty, or present with a value; the three states differ and are
// kept apart by every accessor here. A reference to an item or a list stays valid while other
// items are added (grouping steps rely on this). The maps and their lists take their memory
// from the request arena current when the record is made (see record_map.h and
// request_arena.h); a list made on its own takes the arena current at that moment.
#ifndef TESSEL_RECORD_DATA_RECORD_H_
#define TESSEL_RECORD_DATA_RECORD_H_

#include <string>
#include <string_view>
#include <vector>

#include "record/error_record.h"
#include "record/record_map.h"
#include "record/request_arena.h"
#include "record/trace_sink.h"

namespace tessel {

using StringList = std::vector<std::string, ArenaAllocator<std::string>>;
using ItemMap = RecordMap<std::string>;
using ListMap = RecordMap<StringList>;
using ErrorList = std::vector<ErrorRecord, ArenaAllocator<ErrorRecord>>;

class DataRecord {
 public:
  bool success = false;
  ErrorList errors;
  ItemMap items;
  ListMap lists;
  // Null unless this request is traced; steps note their decisions here.
  TraceSink* trace = nullptr;

  // Single items. FindItem reports absence as nullptr; ItemText reads absent as "" without
  // creating anything; Item creates an absent item with empty text (the "set" style read).
  const std::string* FindItem(std::string_view name) const;
  std::string* FindItem(std::string_view name);
  std::string_view ItemText(std::string_view name) const;
  std::string& Item(std::string_view name);
  bool HasItem(std::string_view name) const { return FindItem(name) != nullptr; }
  // Set: create or replace.
  void SetItem(std::string_view name, std::string_view value);
  // Add: insert only when absent. Returns true when it inserted.
  bool AddItem(std::string_view name, std::string_view value);

  // List items, with the same conventions.
  const StringList* FindList(std::string_view name) const;
  StringList* FindList(std::string_view name);
  StringList& List(std::string_view name);
  bool HasList(std::string_view name) const { return FindList(name) != nullptr; }

  void AddError(ErrorRecord error) {
    Touch();
    errors.push_back(std::move(error));
  }
  // For a step that withdraws errors; errors are otherwise only added.
  ErrorList& MutableErrors() {
    Touch();
    return errors;
  }
  // Success is read directly but set only through here, so that a trace sees the change.
  void SetSuccess(bool value) {
    Touch();
    success = value;
  }

 private:
  // Every accessor that hands out an item, a list or the errors for change, makes one, or sets
  // success calls this first, so that a trace knows which records to look at for changes.
  void Touch() {
    if (__builtin_expect(TraceOf(*this) != nullptr, 0)) TellTouched();
  }
  TESSEL_TRACE_PATH void TellTouched();
};

}  // namespace tessel

#endif  // TESSEL_RECORD_DATA_RECORD_H_
