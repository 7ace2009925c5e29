#include "tabular/spell_assembler.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "tabular/text_cells.h"

namespace tessel::tabular {

namespace {

// The order column's number: blanks around it allowed, a decimal point too. False for a value
// that is not a number, which then sorts after the numbered episodes, in file order.
bool ReadOrder(std::string_view text, double* value) {
  // Blanks found by a loop in line, not by find_first_not_of, which asks memchr a byte.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t begin = 0;
  while (begin < text.size() && blank(text[begin])) ++begin;
  if (begin == text.size()) return false;
  std::size_t end = text.size();
  while (blank(text[end - 1])) --end;
  // Most orders are a few digits: read as they stand, the same number strtod gives (every
  // whole number of up to 15 digits is a double exactly).
  if (end - begin <= 15) {
    double whole = 0;
    std::size_t at = begin;
    for (; at < end && text[at] >= '0' && text[at] <= '9'; ++at) {
      whole = whole * 10 + (text[at] - '0');
    }
    if (at == end) {
      *value = whole;
      return true;
    }
  }
  std::string number(text.substr(begin, end - begin));
  char* stop = nullptr;
  *value = std::strtod(number.c_str(), &stop);
  return stop == number.c_str() + number.size() &&
         number.find_first_not_of("0123456789.+-") == std::string::npos;
}

// Copies `text`, a field of a plain record (CsvRecord::plain) whose bytes up to
// `readable_end` may be read, to `at`, which has room for sixteen bytes more than the text;
// returns the end of the copy. Most fields are a few bytes, copied as sixteen at once in line
// rather than by a call to memcpy of their length.
inline char* CopyPlainField(char* at, std::string_view text, const char* readable_end) {
  if (text.size() <= 16 && readable_end - text.data() >= 16) {
    std::memcpy(at, text.data(), 16);
  } else if (!text.empty()) {
    std::memcpy(at, text.data(), text.size());
  }
  return at + text.size();
}

// Whether `text` holds nothing but blanks (spaces and tabs); most such cells of a row are empty.
bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

}  // namespace

uint64_t SpellAssembler::SeenKeys::FindOrAdd(std::string_view key, uint64_t place) {
  const uint64_t hash = std::hash<std::string_view>()(key);
  if (!any_ || Past(key, last_)) {
    any_ = true;
    last_.assign(key);
    waiting_.emplace_back(hash, place);
    return 0;
  }
  for (const auto& [waiting_hash, waiting_place] : waiting_) {
    FindOrAddHashed(waiting_hash, waiting_place);
  }
  waiting_.clear();
  return FindOrAddHashed(hash, place);
}

uint64_t SpellAssembler::SeenKeys::FindOrAddHashed(uint64_t hash, uint64_t place) {
  if (hash == 0) hash = 1;  // 0 marks an empty slot
  if ((used_ + 1) * 2 > slots_.size()) {
    std::vector<std::pair<uint64_t, uint64_t>> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(1024, old.size() * 2), {0, 0});
    used_ = 0;
    for (const auto& slot : old) {
      if (slot.first != 0) FindOrAddHashed(slot.first, slot.second);
    }
  }
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    if (slots_[i].first == hash) return slots_[i].second;
    if (slots_[i].first == 0) {
      slots_[i] = {hash, place};
      ++used_;
      return 0;
    }
  }
}

SpellAssembler::SpellAssembler(const MethodFields& fields, const TabularOptions& options,
                               char delimiter)
    : fields_(fields), options_(options), delimiter_(delimiter), cells_(delimiter) {
  request_head_ = "{\"Group\":";
  AppendJsonString(&request_head_, fields_.name);
  request_head_ += ",\"Spell\":{\"Id\":";
}

bool SpellAssembler::StartInput(int input, const std::string& name,
                                const std::vector<std::string>& header, std::string* error) {
  if (!BuildColumnLayout(fields_, header, options_, &layout_, error)) return false;
  // Each field's key, as the requests write it, made once per input rather than per row.
  single_keys_.clear();
  list_keys_.clear();
  key_text_.clear();
  // A single's key takes the opening quote of its value along: most values are copied as
  // they are (WriteMembers).
  std::vector<std::size_t> key_ends;
  for (const ColumnLayout::Single& single : layout_.singles) {
    AppendJsonString(&key_text_, single.field);
    key_text_.append(":\"");
    key_ends.push_back(key_text_.size());
  }
  for (const ColumnLayout::List& list : layout_.lists) {
    AppendJsonString(&key_text_, list.field);
    key_text_.append(":[");
    key_ends.push_back(key_text_.size());
  }
  // Room for CopyKey to read past the last key.
  key_text_.append(kKeyCopy, ' ');
  std::size_t key_start = 0;
  for (std::size_t i = 0; i < key_ends.size(); ++i) {
    const std::string_view key(key_text_.data() + key_start, key_ends[i] - key_start);
    (i < layout_.singles.size() ? single_keys_ : list_keys_).push_back(key);
    key_start = key_ends[i];
  }
  single_steps_.clear();
  for (std::size_t i = 0; i < single_keys_.size(); ++i) {
    single_steps_.push_back({single_keys_[i], layout_.singles[i].column});
  }
  // What a row's members take besides its fields' bytes: each key, each field's quotes and
  // the comma after it, and each list's closing bracket and comma.
  fixed_room_ = 0;
  for (std::string_view key : single_keys_) fixed_room_ += key.size() + JsonStringBound(0) + 1;
  fixed_room_ += kKeyCopy;  // what CopyKey may write past the last key
  for (std::size_t l = 0; l < layout_.lists.size(); ++l) {
    fixed_room_ += list_keys_[l].size() + 2 +
                   layout_.lists[l].columns.size() * (JsonStringBound(0) + 1);
  }
  input_ = input;
  if (input_names_.size() <= static_cast<std::size_t>(input)) input_names_.resize(input + 1);
  input_names_[input] = name;
  return true;
}

void SpellAssembler::Prefix(const CsvRecord& record, std::string* prefix) const {
  auto each_column = [this](auto&& take) {
    if (layout_.key_column >= 0) take(layout_.key_column);
    if (layout_.order_column >= 0) take(layout_.order_column);
    for (int column : layout_.keep_columns) take(column);
  };
  auto field = [&record](int column) {
    return column >= 0 && static_cast<std::size_t>(column) < record.fields.size()
               ? record.fields[column]
               : std::string_view();
  };
  // A plain record's fields need no quotes: the prefix is as long as they are with their
  // delimiters, and written straight into it, a byte at a time (they are mostly short codes).
  if (record.plain) {
    std::size_t size = 0;
    each_column([&](int column) { size += field(column).size() + 1; });
    prefix->resize(size);
    char* at = prefix->data();
    each_column([&](int column) {
      for (char c : field(column)) *at++ = c;
      *at++ = delimiter_;
    });
    return;
  }
  // Written in place into room made first for the most it can take, on the stack when it is
  // small, so that a short prefix costs no allocation.
  std::size_t room = 0;
  each_column([&](int column) { room += CsvFieldBound(field(column).size()) + 1; });
  char small[256];
  std::string large;
  if (room > sizeof(small)) large.resize(room);
  char* const start = room > sizeof(small) ? large.data() : small;
  char* at = start;
  each_column([&](int column) {
    at = cells_.Write(at, field(column));
    *at++ = delimiter_;
  });
  prefix->assign(start, static_cast<std::size_t>(at - start));
}

void SpellAssembler::ReadEpisode(const CsvRecord& record, Episode* episode) const {
  // Written in place into room made first for the most it can take, rather than appended a
  // piece at a time: this runs for every row. What the loops read is held in locals, since
  // every byte written might otherwise be taken to change it.
  // The most each field's text takes is six bytes a byte (JsonStringBound), counted over every
  // field of the row, which is more than those the layout reads but costs one pass of adds.
  // A plain record's line length bounds its fields' bytes, and its fields need no escape.
  const std::string_view* const fields = record.fields.data();
  const std::size_t field_count = record.fields.size();
  std::size_t bytes = record.line_bytes;
  if (!record.plain) {
    bytes = 0;
    for (std::size_t i = 0; i < field_count; ++i) bytes += fields[i].size();
  }
  const std::size_t room = fixed_room_ + 6 * bytes;
  std::string& out = episode->members;
  if (out.size() < room) out.resize(room);
  char* const start = out.data();
  char* const end = record.plain ? WriteMembers<true>(record, start)
                                 : WriteMembers<false>(record, start);
  episode->members_size = static_cast<std::size_t>(end - start);
  episode->id.clear();
  episode->has_order = false;
  if (layout_.id_column >= 0) episode->id.assign(record.fields[layout_.id_column]);
  if (layout_.order_column >= 0) {
    episode->has_order = ReadOrder(record.fields[layout_.order_column], &episode->order);
  }
}

template <bool kPlain>
char* SpellAssembler::WriteMembers(const CsvRecord& record, char* at) const {
  const std::string_view* const fields = record.fields.data();
  const char* const readable_end = record.readable_end;
  const JsonStringWriter& json = json_;
  auto write = [&](char* to, std::string_view field) {
    if constexpr (kPlain) {
      *to++ = '"';
      to = CopyPlainField(to, field, readable_end);
      *to++ = '"';
      return to;
    } else {
      return json.Write(to, field);
    }
  };
  for (const SingleStep& step : single_steps_) {
    // The key ends with the value's opening quote.
    at = CopyKey(at, step.key);
    if constexpr (kPlain) {
      at = CopyPlainField(at, fields[step.column], readable_end);
      at[0] = '"';
      at[1] = ',';
      at += 2;
    } else {
      at = json.Write(at - 1, fields[step.column]);
      *at++ = ',';
    }
  }
  for (std::size_t l = 0; l < layout_.lists.size(); ++l) {
    const int* const columns = layout_.lists[l].columns.data();
    at = CopyKey(at, list_keys_[l]);
    // Blanks at the end are left out; a blank before a code keeps its place, so that the
    // codes after it keep their positions (a blank first diagnosis must not make the second
    // one primary).
    std::size_t count = layout_.lists[l].columns.size();
    while (count > 0 && IsBlank(fields[columns[count - 1]])) --count;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) *at++ = ',';
      at = write(at, fields[columns[i]]);
    }
    at = CopyText(at, "],");
  }
  return at;
}

void SpellAssembler::OpenUnit(std::string_view spell_id) {
  open_ = true;
  // No unit is open here, so moving the units as the ring grows leaves no pointer behind.
  if (ready_count_ + 1 > ring_.size()) GrowRing();
  unit_ = &ring_[(head_ + ready_count_) % ring_.size()];
  if (!spare_.empty()) {
    *unit_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    ClearUnit(unit_);
  }
  unit_->spell_id.assign(spell_id);
  unit_->rows_before = rows_ - 1;  // opened by the row just counted
  episode_count_ = 0;
}

void SpellAssembler::GrowRing() {
  std::vector<SpellUnit> grown(std::max<std::size_t>(4, 2 * ring_.size()));
  for (std::size_t i = 0; i < ready_count_; ++i) {
    grown[i] = std::move(ring_[(head_ + i) % ring_.size()]);
  }
  ring_ = std::move(grown);
  head_ = 0;
}

void SpellAssembler::ClearUnit(SpellUnit* unit) {
  // The request keeps its bytes, so that CloseUnit's room for the next one is mostly there
  // already rather than cleared again; CloseUnit always sets it.
  unit->spell_id.clear();
  unit->rows.clear();
  unit->episode_ids.clear();
  unit->episode_rows.clear();
  unit->raw.clear();
  unit->raw_parts.clear();
  unit->rows_before = 0;
  unit->key_error.clear();
}

void SpellAssembler::BeginReplay(const SpellUnit& scanned) {
  replaying_ = true;
  replay_error_ = scanned.key_error;
  open_ = false;
  rows_ = scanned.rows_before;
}

void SpellAssembler::PushRow(const CsvRecord& record, UnitRow&& row) {
  if (scan_only_) {
    std::vector<SpellUnit::RawPart>& parts = unit_->raw_parts;
    if (parts.empty() || parts.back().input != input_) {
      parts.push_back({input_, record.raw_line, 0});
    }
    parts.back().bytes += record.raw.size();
    unit_->raw.append(record.raw);
    // The places of the rows after the first are their raw parts': only where the unit starts
    // is read of them before it is made whole.
    if (!unit_->rows.empty()) return;
  }
  unit_->rows.push_back(std::move(row));
}

void SpellAssembler::Recycle(SpellUnit&& unit) {
  if (spare_.size() >= kMaxSpare) return;
  ClearUnit(&unit);
  spare_.push_back(std::move(unit));
}

void SpellAssembler::CloseUnit() {
  if (!open_) return;
  open_ = false;
  if (episode_count_ > 0 && !scan_only_) {
    auto end = episodes_.begin() + static_cast<std::ptrdiff_t>(episode_count_);
    auto before = [](const Episode& a, const Episode& b) {
      if (a.has_order != b.has_order) return a.has_order;
      return a.has_order && a.order < b.order;
    };
    // Extracts mostly come with a spell's episodes in order already, which a stable sort
    // leaves as they are: only then is the buffer it takes not asked for.
    if (!std::is_sorted(episodes_.begin(), end, before)) {
      std::stable_sort(episodes_.begin(), end, before);
    }
    // Written in place into room made first for the most it can take, as ReadEpisode writes
    // the members.
    std::string& request = unit_->request;
    std::size_t room = request_head_.size() + JsonStringBound(unit_->spell_id.size()) + 16;
    for (std::size_t i = 0; i < episode_count_; ++i) {
      const Episode& episode = episodes_[i];
      const std::size_t id_size = episode.id.empty() ? 20 : episode.id.size();
      room += episode.members_size + 8 + JsonStringBound(id_size);
    }
    if (request.size() < room) request.resize(room);
    char* const start = request.data();
    char* at = CopyText(start, request_head_);
    at = json_.Write(at, unit_->spell_id);
    at = CopyText(at, ",\"Episodes\":[");
    for (std::size_t i = 0; i < episode_count_; ++i) {
      Episode& episode = episodes_[i];
      // Without an Id column an episode's Id is its place, written here rather than made a
      // string first.
      char place[24];
      std::string_view id = episode.id;
      if (episode.id.empty() && layout_.id_column < 0) {
        id = std::string_view(place, static_cast<std::size_t>(
                                         std::to_chars(place, place + sizeof place, i + 1).ptr -
                                         place));
      }
      if (i > 0) *at++ = ',';
      at = CopyText(at, "{\"Id\":");
      at = json_.Write(at, id);
      *at++ = ',';
      at = CopyText(at, std::string_view(episode.members.data(), episode.members_size));
      at[-1] = '}';  // the last member's comma
      unit_->rows[episode.row].episode = static_cast<int>(i);
      unit_->episode_ids.emplace_back(id);
      unit_->episode_rows.push_back(episode.row);
    }
    at = CopyText(at, "]}}");
    request.resize(static_cast<std::size_t>(at - start));
  } else {
    unit_->request.clear();  // rows that are not grouped, or a scanned unit
  }
  ++ready_count_;
}

void SpellAssembler::AddErrorRow(const CsvRecord& record, std::string error) {
  if (!open_) {
    OpenUnit("");
    open_key_.clear();
    open_grouped_ = false;
  }
  UnitRow row;
  row.input = input_;
  row.line = record.line;
  row.error = std::move(error);
  // The cells of a row that could not be read may be anywhere: none is repeated.
  if (scan_only_) {
    // Its cells are made where the unit is made whole.
  } else if (record.error.empty() && record.field_count == layout_.header_size) {
    Prefix(record, &row.prefix);
  } else {
    row.prefix.assign(layout_.keep_columns.size() + (layout_.key_column >= 0) +
                          (layout_.order_column >= 0),
                      delimiter_);
  }
  PushRow(record, std::move(row));
  // Without a key such a row stands alone, like every row.
  if (layout_.key_column < 0) CloseUnit();
}

void SpellAssembler::Add(const CsvRecord& record) {
  ++rows_;
  if (!record.error.empty()) {
    AddErrorRow(record, record.error);
    return;
  }
  if (record.field_count != layout_.header_size) {
    AddErrorRow(record, "the row has " + std::to_string(record.field_count) +
                            " fields, the header " + std::to_string(layout_.header_size));
    return;
  }
  if (layout_.key_column < 0) {
    OpenUnit(std::to_string(rows_));
    open_grouped_ = true;
  } else {
    std::string_view key = record.fields[layout_.key_column];
    if (IsBlank(key)) {
      AddErrorRow(record, "the spell key " + options_.spell_key + " is blank");
      return;
    }
    if (!open_ || key != open_key_) {
      CloseUnit();
      OpenUnit(key);
      open_key_.assign(key);
      // Where the unit is made again, whether its key came back was settled by the scan.
      uint64_t first = 0;
      if (!replaying_) {
        first = seen_.FindOrAdd(key, Place(input_, record.line));
      }
      open_grouped_ = replaying_ ? replay_error_.empty() : first == 0;
      if (!open_grouped_ && replaying_) {
        unit_->spell_id.clear();
        open_error_ = replay_error_;
      } else if (!open_grouped_) {
        unit_->spell_id.clear();
        int first_input = static_cast<int>(first >> 44);
        int64_t first_line = static_cast<int64_t>(first & ((uint64_t{1} << 44) - 1));
        std::string where = "line " + std::to_string(first_line);
        if (first_input != input_ && static_cast<std::size_t>(first_input) < input_names_.size()) {
          where += " of " + input_names_[first_input];
        }
        open_error_ = "the spell key " + std::string(key) +
                      " came back after other keys (first seen on " + where +
                      "); the input must be sorted by " + options_.spell_key;
      }
      if (!open_grouped_) unit_->key_error = open_error_;
    }
    if (!open_grouped_) {
      AddErrorRow(record, open_error_);
      return;
    }
  }
  if (scan_only_) {
    UnitRow row;
    row.input = input_;
    row.line = record.line;
    PushRow(record, std::move(row));
    if (layout_.key_column < 0) CloseUnit();
    return;
  }
  if (episode_count_ == episodes_.size()) episodes_.emplace_back();
  Episode& episode = episodes_[episode_count_++];
  ReadEpisode(record, &episode);
  episode.row = unit_->rows.size();
  // Made where it stays rather than moved there.
  UnitRow& row = unit_->rows.emplace_back();
  row.input = input_;
  row.line = record.line;
  Prefix(record, &row.prefix);
  if (layout_.key_column < 0) CloseUnit();
}

void SpellAssembler::Finish() { CloseUnit(); }

const SpellUnit* SpellAssembler::PeekUnit() const {
  return ready_count_ > 0 ? &ring_[head_] : nullptr;
}

void SpellAssembler::PopUnit() {
  if (ready_count_ == 0) return;
  head_ = (head_ + 1) % ring_.size();
  --ready_count_;
}

bool SpellAssembler::TakeUnit(SpellUnit* unit) {
  if (ready_count_ == 0) return false;
  *unit = std::move(ring_[head_]);
  PopUnit();
  return true;
}

}  // namespace tessel::tabular
