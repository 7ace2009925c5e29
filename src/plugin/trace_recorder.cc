#include "plugin/trace_recorder.h"

#include <algorithm>
#include <utility>

#include "record/message_table.h"

namespace tessel {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void Key(Writer& w, std::string_view key) {
  w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

void Text(Writer& w, std::string_view text) {
  w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void Member(Writer& w, std::string_view key, std::string_view text) {
  Key(w, key);
  Text(w, text);
}

// `text` is a record's item or one kept in a snapshot.
template <typename T>
void TextOrNull(Writer& w, const T* text) {
  if (text) {
    Text(w, *text);
  } else {
    w.Null();
  }
}

void ListOrNull(Writer& w, const StringList* list) {
  if (!list) {
    w.Null();
    return;
  }
  w.StartArray();
  for (const auto& text : *list) Text(w, text);
  w.EndArray();
}

void WriteFact(Writer& w, const TraceFact& fact) {
  Key(w, fact.key);
  switch (fact.kind) {
    case TraceFact::Kind::kText:
      Text(w, fact.text);
      return;
    case TraceFact::Kind::kNumber:
      w.Int64(fact.number);
      return;
    case TraceFact::Kind::kFlag:
      w.Bool(fact.flag);
      return;
    case TraceFact::Kind::kRow:
      w.StartObject();
      Member(w, "File", fact.text);
      Key(w, "Row");
      w.Int64(fact.number);
      w.EndObject();
      return;
  }
}

bool SameError(const ErrorRecord& a, const ErrorRecord& b) {
  return a.message == b.message && a.section == b.section && a.field == b.field &&
         a.value == b.value && a.index == b.index;
}

// Tells `write(name, old, now)` of every entry of `current` that differs from `kept` (old null
// for a new entry), then of every entry of `kept` that `current` no longer has (now null), and
// makes `kept` equal to `current`. Changes are told in name order, whatever order the record's
// map keeps, so that two runs of one request give the same trace; nothing is allocated when
// nothing changed, which is the common case at a step boundary.
template <typename Current, typename Kept, typename Write>
void WriteMapChanges(const Current& current, Kept& kept, Write write) {
  using Now = typename Current::mapped_type;
  std::vector<std::pair<std::string_view, const Now*>> changed;
  std::size_t matched = 0;  // entries of `kept` that `current` still has
  const std::size_t kept_before = kept.size();
  for (const auto& [name, value] : current) {
    auto it = kept.find(std::string_view(name));
    if (it != kept.end()) {
      ++matched;
      if (it->second == value) continue;
    }
    changed.emplace_back(name, &value);
  }
  std::sort(changed.begin(), changed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, value] : changed) {
    auto it = kept.find(name);
    write(name, it == kept.end() ? nullptr : &it->second, value);
    if (it == kept.end()) {
      kept.emplace(std::string(name), *value);
    } else {
      it->second = *value;
    }
  }
  if (matched == kept_before) return;  // nothing went away
  for (auto it = kept.begin(); it != kept.end();) {
    if (current.find(it->first) != current.end()) {
      ++it;
      continue;
    }
    write(it->first, &it->second, static_cast<const Now*>(nullptr));
    it = kept.erase(it);
  }
}

}  // namespace

TraceRecorder::TraceRecorder(bool compare_every_record)
    : writer_(std::make_unique<Writer>(text_)), compare_every_record_(compare_every_record) {}

TraceRecorder::~TraceRecorder() = default;

void TraceRecorder::Attach(GroupingRequest& request, std::string_view group) {
  records_.clear();
  index_.clear();
  hot_.clear();
  records_.reserve(request.episodes.size() + 1);
  auto add = [this](DataRecord& record, std::string label) {
    record.trace = this;
    index_.emplace(&record, records_.size());
    Snapshot snapshot;
    snapshot.record = &record;
    snapshot.label = std::move(label);
    records_.push_back(std::move(snapshot));
  };
  add(request.spell, "Spell");
  for (std::size_t i = 0; i < request.episodes.size(); ++i) {
    add(request.episodes[i], "Episode " + std::to_string(i + 1));
  }

  Writer& w = *writer_;
  w.StartObject();
  Member(w, "Group", group);
  Key(w, "Records");
  w.StartArray();
  for (Snapshot& snapshot : records_) {
    w.StartObject();
    Member(w, "Record", snapshot.label);
    Key(w, "Id");
    TextOrNull(w, snapshot.record->FindItem("Id"));
    w.EndObject();
  }
  w.EndArray();
  Key(w, "Steps");
  w.StartArray();
  // The request as read is where changes start; it is not itself a change.
  for (Snapshot& snapshot : records_) {
    const DataRecord& record = *snapshot.record;
    snapshot.items.clear();
    snapshot.lists.clear();
    for (const auto& [name, text] : record.items) snapshot.items.emplace(name, text);
    for (const auto& [name, list] : record.lists) snapshot.lists.emplace(name, list);
    snapshot.errors = record.errors;
    snapshot.success = record.success;
  }
}

std::string TraceRecorder::Finish() {
  Checkpoint();
  Writer& w = *writer_;
  while (!open_steps_.empty()) CloseStep(std::nullopt);
  w.EndArray();
  w.EndObject();
  return std::string(text_.GetString(), text_.GetSize());
}

void TraceRecorder::OpenStep(const DataRecord& record, std::string_view step) {
  Checkpoint();
  Writer& w = *writer_;
  w.StartObject();
  Member(w, "Step", step);
  Member(w, "Record", LabelOf(record));
  Key(w, "Events");
  w.StartArray();
  open_steps_.emplace_back(step);
}

void TraceRecorder::CloseStep(std::optional<bool> result) {
  if (open_steps_.empty()) return;
  Checkpoint();
  Writer& w = *writer_;
  w.EndArray();
  if (result) {
    Key(w, "Result");
    w.Bool(*result);
  }
  w.EndObject();
  open_steps_.pop_back();
  CoolAfterClose();
}

void TraceRecorder::Note(std::string_view event, std::initializer_list<TraceFact> facts) {
  // A decision may follow changes the step made before it; keep them in that order.
  Checkpoint();
  Writer& w = *writer_;
  w.StartObject();
  Member(w, "Event", event);
  for (const TraceFact& fact : facts) WriteFact(w, fact);
  w.EndObject();
}

void TraceRecorder::Touched(const DataRecord& record) {
  auto it = index_.find(&record);
  if (it == index_.end()) return;  // a working record of a step: its changes are not told
  Snapshot& snapshot = records_[it->second];
  if (snapshot.hot_depth == kCold) {
    // Kept in record order, the order in which a boundary tells changes.
    hot_.insert(std::lower_bound(hot_.begin(), hot_.end(), it->second), it->second);
  }
  snapshot.hot_depth = std::min(snapshot.hot_depth, open_steps_.size());
}

void TraceRecorder::CoolAfterClose() {
  const std::size_t depth = open_steps_.size();
  std::size_t kept = 0;
  for (std::size_t index : hot_) {
    Snapshot& snapshot = records_[index];
    if (snapshot.hot_depth > depth) {
      snapshot.hot_depth = kCold;
    } else {
      hot_[kept++] = index;
    }
  }
  hot_.resize(kept);
}

void TraceRecorder::Checkpoint() {
  if (compare_every_record_) {
    for (Snapshot& snapshot : records_) WriteChanges(snapshot);
    return;
  }
  for (std::size_t index : hot_) WriteChanges(records_[index]);
}

void TraceRecorder::WriteChanges(Snapshot& snapshot) {
  Writer& w = *writer_;
  const DataRecord& record = *snapshot.record;
  auto set_event = [&](std::string_view kind, std::string_view name) {
    w.StartObject();
    Member(w, "Event", "Set");
    Member(w, "Record", snapshot.label);
    Member(w, kind, name);
  };
  auto write_text = [&w](const auto* text) { TextOrNull(w, text); };
  auto write_list = [&w](const StringList* list) { ListOrNull(w, list); };
  WriteMapChanges(record.items, snapshot.items, [&](std::string_view name, const std::string* old,
                                                    const ItemMap::mapped_type* now) {
    set_event("Item", name);
    Key(w, "Old");
    write_text(old);
    Key(w, "New");
    write_text(now);
    w.EndObject();
  });
  WriteMapChanges(record.lists, snapshot.lists, [&](std::string_view name, const StringList* old,
                                                    const StringList* now) {
    set_event("List", name);
    Key(w, "Old");
    write_list(old);
    Key(w, "New");
    write_list(now);
    w.EndObject();
  });

  WriteErrorChanges(snapshot);
  WriteSuccessChange(snapshot);
}

void TraceRecorder::WriteSuccessChange(Snapshot& snapshot) {
  const bool success = snapshot.record->success;
  if (success == snapshot.success) return;
  Writer& w = *writer_;
  w.StartObject();
  Member(w, "Event", "Success");
  Member(w, "Record", snapshot.label);
  Key(w, "Old");
  w.Bool(snapshot.success);
  Key(w, "New");
  w.Bool(success);
  w.EndObject();
  snapshot.success = success;
}

void TraceRecorder::WriteErrorChanges(Snapshot& snapshot) {
  const ErrorList& errors = snapshot.record->errors;
  std::size_t same = 0;
  while (same < errors.size() && same < snapshot.errors.size() &&
         SameError(errors[same], snapshot.errors[same])) {
    ++same;
  }
  if (same == errors.size() && same == snapshot.errors.size()) return;
  Writer& w = *writer_;
  auto write_error = [&](std::string_view event, const ErrorRecord& error) {
    const bool free_text = error.message == kMsgFreeText;
    w.StartObject();
    Member(w, "Event", event);
    Member(w, "Record", snapshot.label);
    Member(w, "RaisedBy", CurrentStep());
    Member(w, "Field", error.field);
    Member(w, "Message", free_text ? std::string_view(error.value)
                                   : std::string_view(MessageText(error.message)));
    Member(w, "Value", free_text ? std::string_view() : std::string_view(error.value));
    Member(w, "Index", free_text ? std::string_view() : std::string_view(error.index));
    w.EndObject();
  };
  // Errors are only ever appended, except where a step withdraws some it knows are reported
  // elsewhere; the trace says both.
  for (std::size_t i = same; i < snapshot.errors.size(); ++i) {
    bool kept = false;
    for (std::size_t j = same; j < errors.size() && !kept; ++j) {
      kept = SameError(errors[j], snapshot.errors[i]);
    }
    if (!kept) write_error("ErrorWithdrawn", snapshot.errors[i]);
  }
  for (std::size_t j = same; j < errors.size(); ++j) {
    bool known = false;
    for (std::size_t i = same; i < snapshot.errors.size() && !known; ++i) {
      known = SameError(errors[j], snapshot.errors[i]);
    }
    if (!known) write_error("Error", errors[j]);
  }
  snapshot.errors = errors;
}

std::string_view TraceRecorder::LabelOf(const DataRecord& record) const {
  auto it = index_.find(&record);
  return it == index_.end() ? std::string_view("Working record")
                            : std::string_view(records_[it->second].label);
}

std::string_view TraceRecorder::CurrentStep() const {
  return open_steps_.empty() ? std::string_view("Request") : std::string_view(open_steps_.back());
}

}  // namespace tessel
