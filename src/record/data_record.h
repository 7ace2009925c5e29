// One spell or one episode: a success flag, the errors found on it, and its data items. A data
// item is absent, present and empty, or present with a value; the three states differ and are
// kept apart by every accessor here. A reference to an item or a list stays valid while other
// items are added (grouping steps rely on this). Items are kept by id (item_table.h): each
// accessor takes the id of a registered name (item::HRG, or one resolved when a method was
// prepared), or the name itself, which costs a look-up of its id first. The tables and their
// lists take their memory from the request arena current when the record is made (see
// request_arena.h); a list made on its own takes the arena current at that moment. Values and
// codes are texts (text.h, text_list.h) whose bytes the record keeps there too, or views of
// the request's own text: a value changes only through the record.
#ifndef TESSEL_RECORD_DATA_RECORD_H_
#define TESSEL_RECORD_DATA_RECORD_H_

#include <string>
#include <string_view>
#include <vector>

#include "record/error_record.h"
#include "record/item_names.h"
#include "record/item_table.h"
#include "record/request_arena.h"
#include "record/string_hash.h"
#include "record/text.h"
#include "record/text_list.h"
#include "record/trace_sink.h"

namespace tessel {

using StringList = TextList;
using ItemMap = ItemTable<Text>;
using ListMap = ItemTable<StringList>;
using ErrorList = std::vector<ErrorRecord, ArenaAllocator<ErrorRecord>>;

// Appends a copy of `value` to `list`; `value` may lie in the list itself.
inline void AppendText(StringList& list, std::string_view value) { list.push_back(value); }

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
  // `Key` is an ItemId or a name. A text is changed only by setting it (SetItem); the
  // reference Item and FindItem hand out then reads the new value.
  template <typename Key>
  const Text* FindItem(const Key& key) const {
    return items.Find(KeyOf(key));
  }
  template <typename Key>
  const Text* FindItem(const Key& key) {
    Touch();
    return items.Find(KeyOf(key));
  }
  template <typename Key>
  std::string_view ItemText(const Key& key) const {
    const Text* text = FindItem(key);
    return text ? text->view() : std::string_view();
  }
  template <typename Key>
  const Text& Item(const Key& key) {
    Touch();
    return *items.TryEmplace(KeyOf(key)).first;
  }
  template <typename Key>
  bool HasItem(const Key& key) const {
    return FindItem(key) != nullptr;
  }
  // Set: create or replace. The record keeps its own copy of the bytes (in the request's
  // arena), so `value` may lie anywhere, the record itself included.
  template <typename Key>
  void SetItem(const Key& key, std::string_view value) {
    Touch();
    // A new item's text is made from the value at once rather than made empty and assigned.
    auto [text, inserted] = items.TryEmplace(KeyOf(key), value);
    // Steps set many items again to the text they hold: that keeps no second copy.
    if (!inserted && !SameText(*text, value)) *text = items.Keep(value);
  }
  // The same for bytes that last as long as the record already (the request's own text while
  // its arena is current): they are not copied.
  template <typename Key>
  void SetItem(const Key& key, LastingText value) {
    Touch();
    auto [text, inserted] = items.TryEmplace(KeyOf(key), value);
    if (!inserted) *text = Text::Of(value.bytes);
  }
  // Add: insert only when absent. Returns true when it inserted.
  template <typename Key>
  bool AddItem(const Key& key, std::string_view value) {
    Touch();
    return items.TryEmplace(KeyOf(key), value).second;
  }

  // List items, with the same conventions.
  template <typename Key>
  const StringList* FindList(const Key& key) const {
    return lists.Find(KeyOf(key));
  }
  template <typename Key>
  StringList* FindList(const Key& key) {
    Touch();
    return lists.Find(KeyOf(key));
  }
  template <typename Key>
  StringList& List(const Key& key) {
    Touch();
    return *lists.TryEmplace(KeyOf(key)).first;
  }
  template <typename Key>
  bool HasList(const Key& key) const {
    return FindList(key) != nullptr;
  }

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

  // An id passes as it is; any text (a literal, a string, a view) is a name.
  static ItemId KeyOf(ItemId id) { return id; }
  static std::string_view KeyOf(std::string_view name) { return name; }
};

}  // namespace tessel

#endif  // TESSEL_RECORD_DATA_RECORD_H_
