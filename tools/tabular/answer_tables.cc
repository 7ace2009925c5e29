#include "tabular/answer_tables.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <rapidjson/reader.h>

#include "tabular/text_cells.h"

namespace tessel::tabular {

namespace {

constexpr const char* kUnbundledList = "UnbundledHRG";

// A success's cell, its length known when compiled rather than counted for every row.
constexpr std::string_view SuccessCell(bool success) {
  return success ? std::string_view("true") : std::string_view("false");
}

// Whether `name` is `word`: a comparison of known length, which the compiler makes inline.
template <std::size_t N>
bool Is(std::string_view name, const char (&word)[N]) {
  return name.size() == N - 1 && std::memcmp(name.data(), word, N - 1) == 0;
}

// The cell of an error that `name` fills (in the order of errors.csv), or -1.
int ErrorCell(std::string_view name) {
  if (Is(name, "Field")) return 0;
  if (Is(name, "Message")) return 1;
  if (Is(name, "Value")) return 2;
  if (Is(name, "Index")) return 3;
  if (Is(name, "Section")) return 4;
  return -1;
}

// Reads the rest of a string whose opening quote is behind `*at`, up to its closing quote,
// which it steps past; false at a reverse solidus or a byte below 0x20, which only a full
// reader reads, and where the text ends first. The string is told where it stands.
inline bool ReadPlainString(const char** at, const char* end, std::string_view* text) {
  const char* const start = *at;
  const char* next = start;
#ifdef __SSE2__
  // Sixteen bytes at a time to the first that ends the string or that this reader leaves
  // to the full one: a quote, a reverse solidus or a byte below 0x20.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i solidus = _mm_set1_epi8('\\');
  const __m128i below = _mm_set1_epi8(0x1F);
  while (end - next >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, solidus)),
        _mm_cmpeq_epi8(_mm_max_epu8(bytes, below), below));
    const int mask = _mm_movemask_epi8(stops);
    if (mask != 0) {
      next += __builtin_ctz(static_cast<unsigned>(mask));
      if (*next != '"') return false;
      *text = std::string_view(start, static_cast<std::size_t>(next - start));
      *at = next + 1;
      return true;
    }
    next += 16;
  }
#endif
  for (; next != end; ++next) {
    const unsigned char c = static_cast<unsigned char>(*next);
    if (c == '"') {
      *text = std::string_view(start, static_cast<std::size_t>(next - start));
      *at = next + 1;
      return true;
    }
    if (c == '\\' || c < 0x20) return false;
  }
  return false;
}

// Where a reader of answers in the plug-in's own form stands in the text, and the steps both
// such readers take through it.
class PlainCursor {
 protected:
  explicit PlainCursor(std::string_view text)
      : at_(text.data()), end_(text.data() + text.size()) {}

  bool Take(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }
  bool Word(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::string_view(at_, word.size()) != word) {
      return false;
    }
    at_ += word.size();
    return true;
  }
  bool String(std::string_view* text) { return Take('"') && ReadPlainString(&at_, end_, text); }

  const char* at_;
  const char* const end_;
};

// Reads JSON as the plug-in writes its answers, with no white space, escape or number, telling
// `handler` what it reads as rapidjson's reader would; false, having told it part of the text,
// for text outside that form (which may still be JSON) and for text that is not one value.
// Strings are told where they stand in the text, which is left as it was.
template <typename Handler>
class PlainJson : private PlainCursor {
 public:
  PlainJson(std::string_view text, Handler* handler) : PlainCursor(text), handler_(*handler) {}

  bool Read() { return Value(0) && at_ == end_; }

 private:
  // Deeper than any answer: left to the full reader.
  static constexpr int kMaxDepth = 64;

  bool Value(int depth) {
    if (at_ == end_ || depth > kMaxDepth) return false;
    std::string_view text;
    switch (*at_) {
      case '{':
        ++at_;
        handler_.StartObject();
        if (Take('}')) return handler_.EndObject(0);
        do {
          if (!String(&text) || !Take(':')) return false;
          handler_.Key(text.data(), static_cast<rapidjson::SizeType>(text.size()), false);
          if (!Member(depth + 1)) return false;
        } while (Take(','));
        return Take('}') && handler_.EndObject(0);
      case '[':
        ++at_;
        handler_.StartArray();
        if (Take(']')) return handler_.EndArray(0);
        do {
          if (!Member(depth + 1)) return false;
        } while (Take(','));
        return Take(']') && handler_.EndArray(0);
      case '"':
        return String(&text) &&
               handler_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()), false);
      case 't':
        return Word("true") && handler_.Bool(true);
      case 'f':
        return Word("false") && handler_.Bool(false);
      case 'n':
        return Word("null") && handler_.Null();
      default:
        return false;
    }
  }
  // A value inside an object or an array: most are strings, read here rather than by a call.
  bool Member(int depth) {
    if (at_ == end_ || *at_ != '"' || depth > kMaxDepth) return Value(depth);
    std::string_view text;
    return String(&text) &&
           handler_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()), false);
  }

  Handler& handler_;
};

}  // namespace

void AnswerDigest::Clear() {
  has_success = success = has_spell_hrg = false;
  spell_hrg = spell_days = spell_episodes = {};
  episode_hrgs.clear();
  errors.clear();
}

void AnswerTables::Members::Clear() {
  has_success = success = hrg_seen = has_hrg = false;
  hrg = {};
  errors.clear();
  std::fill(singles.begin(), singles.end(), std::string_view());
  for (std::vector<std::string_view>& list : lists) list.clear();
}

const char* const AnswerTables::kFileNames[5] = {"episodes.csv", "spells.csv", "unbundled.csv",
                                                 "lists.csv", "errors.csv"};

AnswerTables::AnswerTables(const MethodFields& fields, const TabularOptions& options,
                           char delimiter, std::vector<std::string> input_names)
    : options_(options),
      delimiter_(delimiter),
      cells_(delimiter) {
  for (const std::string& name : input_names) Cell(&file_cells_.emplace_back(), name);
  for (const FieldInfo& field : fields.spell_outputs) {
    (field.is_list ? spell_lists_ : spell_singles_).push_back(field.name);
  }
  for (const FieldInfo& field : fields.episode_outputs) {
    (field.is_list ? episode_lists_ : episode_singles_).push_back(field.name);
  }
  // The slots point at the names held above, which never change again; the answers write the
  // outputs in the schema's order.
  auto slots = [](const std::vector<FieldInfo>& outputs, const std::vector<std::string>& singles,
                  const std::vector<std::string>& lists, Slots* out) {
    std::size_t single = 0, list = 0;
    for (const FieldInfo& field : outputs) {
      std::string_view name = field.is_list ? lists[list] : singles[single];
      int slot = field.is_list ? -1 - static_cast<int>(list++) : static_cast<int>(single++);
      out->index.emplace(name, out->order.size());
      out->order.emplace_back(name, slot);
    }
  };
  slots(fields.spell_outputs, spell_singles_, spell_lists_, &spell_slots_);
  slots(fields.episode_outputs, episode_singles_, episode_lists_, &episode_slots_);
  MakePlan(spell_slots_, true, &spell_plan_);
  MakePlan(episode_slots_, false, &episode_plan_);
  auto single = [](const Slots& names, const char* name) {
    auto it = names.index.find(name);
    if (it == names.index.end()) return -1;
    int slot = names.order[it->second].second;
    return slot >= 0 ? slot : -1;
  };
  spell_days_slot_ = single(spell_slots_, "EpiDur");
  spell_episodes_slot_ = single(spell_slots_, "EpiCount");
  // Found once rather than by a comparison of names for every list of every answer.
  auto unbundled = [](const std::vector<std::string>& lists) {
    auto it = std::find(lists.begin(), lists.end(), kUnbundledList);
    return it == lists.end() ? -1 : static_cast<int>(it - lists.begin());
  };
  spell_unbundled_ = unbundled(spell_lists_);
  episode_unbundled_ = unbundled(episode_lists_);
  spell_.singles.resize(spell_singles_.size());
  spell_.lists.resize(spell_lists_.size());
}

void AnswerTables::Cell(std::string* out, std::string_view text) const {
  AppendCsvField(out, text, delimiter_);
  out->push_back(delimiter_);
}

// Writes its cells in place at the end of a table's text, each followed by the delimiter, the
// last one's made the line feed by End: room is made for many rows at a time rather than
// appended a cell at a time, and most cells need no quotes, which a look-up a byte tells (a
// byte-order mark starts with 0xEF); those that may are left to WriteCsvField. The text past
// the row is not the table's until End.
class AnswerTables::Row {
 public:
  Row(const AnswerTables& tables, TableEnd* table)
      : table_(*table), out_(*table->text), delimiter_(tables.delimiter_),
        cells_(tables.cells_), at_(out_.data() + table->used), end_(out_.data() + out_.size()) {}

  void Cell(std::string_view text) {
    Room(CsvFieldBound(text.size()) + 1);
    at_ = cells_.Write(at_, text);
    *at_++ = delimiter_;
  }
  // Every text of `values` as a cell, room made once for them all: the answer's outputs are
  // a row's most cells, mostly a few bytes each, for which a call and a check of the room a
  // cell cost about as much as the copy.
  void CellsOf(const std::string_view* values, std::size_t count) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) bytes += CsvFieldBound(values[i].size()) + 1;
    Room(bytes);
    char* at = at_;
    const char delimiter = delimiter_;
    for (std::size_t i = 0; i < count; ++i) {
      at = cells_.Write(at, values[i]);
      *at++ = delimiter;
    }
    at_ = at;
  }
  // `count` empty cells.
  void Blanks(std::size_t count) {
    Room(count);
    for (std::size_t i = 0; i < count; ++i) *at_++ = delimiter_;
  }
  // Cells already written as this row writes them, each with its delimiter.
  void Cells(std::string_view cells) {
    Room(cells.size());
    at_ = CopyText(at_, cells);
  }
  // The same for cells of a few bytes (two ids, say), copied in line as words that overlap
  // rather than by a call to memcpy.
  void ShortCells(std::string_view cells) {
    const std::size_t size = cells.size();
    if (size > 16 || size < 4) {
      Cells(cells);
      return;
    }
    Room(size);
    const char* const from = cells.data();
    if (size >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + size - 8, 8);
      std::memcpy(at_ + size - 8, &tail, 8);
      std::memcpy(at_, &head, 8);
    } else {
      uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + size - 4, 4);
      std::memcpy(at_ + size - 4, &tail, 4);
      std::memcpy(at_, &head, 4);
    }
    at_ += size;
  }
  // Where the next cell goes in the table's text, and what lies between two such places,
  // for a caller that keeps a view of cells the row wrote: valid until the table's text next
  // grows, which any cell written may make it do.
  std::size_t offset() const { return static_cast<std::size_t>(at_ - out_.data()); }
  std::string_view Between(std::size_t begin, std::size_t end) const {
    return std::string_view(out_.data() + begin, end - begin);
  }
  void End() {
    at_[-1] = '\n';
    table_.used = static_cast<std::size_t>(at_ - out_.data());
  }

 private:
  // The room is kept past the row for the rows after it, and its text's capacity grows by
  // doubling: a table's text may hold the rows of many answers, and the bytes a string clears
  // as it grows are then about those of the rows written, not those it holds already. Where
  // the row writes and where its room ends are held here as pointers, not asked of the text
  // at every cell.
  void Room(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - at_) >= bytes) return;
    const std::size_t used = static_cast<std::size_t>(at_ - out_.data());
    char* const data = GrowText(&out_, used + std::max(bytes, std::size_t{512}));
    at_ = data + used;
    end_ = data + out_.size();
  }
  // Makes `text` `size` bytes long; returns its bytes. Apart, so that no pointer to the row
  // leaves it.
  __attribute__((noinline)) static char* GrowText(std::string* text, std::size_t size) {
    if (size > text->capacity()) text->reserve(std::max(size, 2 * text->capacity()));
    text->resize(size);
    return text->data();
  }

  TableEnd& table_;
  std::string& out_;
  const char delimiter_;
  const CsvFieldWriter& cells_;
  char* at_;   // where the next cell goes
  char* end_;  // where the room ends
};

void AnswerTables::EndRow(std::string* out) const { out->back() = '\n'; }

void AnswerTables::Headers(TableText* out) const {
  if (!options_.spell_key.empty()) Cell(&out->episodes, options_.spell_key);
  if (!options_.episode_order.empty()) Cell(&out->episodes, options_.episode_order);
  for (const std::string& name : options_.keep) Cell(&out->episodes, name);
  for (const char* name : {"Spell", "Episode", "Success"}) Cell(&out->episodes, name);
  for (const std::string& name : episode_singles_) Cell(&out->episodes, name);
  EndRow(&out->episodes);
  if (has_spells()) {
    for (const char* name : {"Spell", "Success", "Episodes"}) Cell(&out->spells, name);
    for (const std::string& name : spell_singles_) Cell(&out->spells, name);
    EndRow(&out->spells);
  }
  for (const char* name : {"Spell", "Episode", "HRG"}) Cell(&out->unbundled, name);
  EndRow(&out->unbundled);
  for (const char* name : {"Spell", "Episode", "Field", "Position", "Value"}) {
    Cell(&out->lists, name);
  }
  EndRow(&out->lists);
  for (const char* name :
       {"File", "Line", "Spell", "Episode", "Field", "Message", "Value", "Index", "Section"}) {
    Cell(&out->errors, name);
  }
  EndRow(&out->errors);
}

namespace {

// Whether the `size` bytes at `a` and at `b` are the same, read as a few words that overlap
// rather than by a call to memcmp: names are short, and nearly every compare is of a name with
// itself.
inline bool SameBytes(const char* a, const char* b, std::size_t size) {
  auto word8 = [](const char* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  };
  auto word4 = [](const char* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  };
  if (size >= 8) {
    for (std::size_t at = 0; at + 8 < size; at += 8) {
      if (word8(a + at) != word8(b + at)) return false;
    }
    return word8(a + size - 8) == word8(b + size - 8);
  }
  if (size >= 4) return word4(a) == word4(b) && word4(a + size - 4) == word4(b + size - 4);
  if (size == 0) return true;
  return a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1];
}

// Whether `order` holds `name` at `at`.
inline bool NameAt(const std::vector<std::pair<std::string_view, int>>& order, std::size_t at,
                   std::string_view name) {
  return at < order.size() && order[at].first.size() == name.size() &&
         SameBytes(order[at].first.data(), name.data(), name.size());
}

}  // namespace

// Kept small, for the reader to have in line: the hash is for the rare name neither guess is.
__attribute__((always_inline)) inline bool AnswerTables::Slots::Find(std::string_view name,
                                                                    std::size_t* next,
                                                                    int* slot) const {
  std::size_t at = *next;
  if (!NameAt(order, at, name)) {
    // An answer leaves out a blank output now and then: the name after the guess is then the
    // one.
    if (!NameAt(order, at + 1, name)) return FindByHash(name, next, slot);
    ++at;
  }
  *slot = order[at].second;
  *next = at + 1;
  return true;
}

__attribute__((noinline)) bool AnswerTables::Slots::FindByHash(std::string_view name,
                                                                std::size_t* next,
                                                                int* slot) const {
  auto it = index.find(name);
  if (it == index.end()) return false;
  *slot = order[it->second].second;
  *next = it->second + 1;
  return true;
}

// What both readers of an answer (PlainJson and rapidjson's SAX reader) tell what they read:
// each value goes where the frame it stands in says, and a value that is not of the kind its
// place wants reads as blank (or, for a list, leaves it as it was), as the rows would have it
// of a document. Objects and arrays no row reads are walked past.
class AnswerTables::Reader {
 public:
  explicit Reader(AnswerTables* tables) : tables_(*tables), frames_(tables->frames_) {}

  // Whether the answer's root was an object.
  bool read_object() const { return read_object_; }

  bool Null() { return Value(Kind::kOther, {}); }
  bool Bool(bool value) { return Value(value ? Kind::kTrue : Kind::kFalse, {}); }
  bool Int(int) { return Value(Kind::kOther, {}); }
  bool Uint(unsigned) { return Value(Kind::kOther, {}); }
  bool Int64(int64_t) { return Value(Kind::kOther, {}); }
  bool Uint64(uint64_t) { return Value(Kind::kOther, {}); }
  bool Double(double) { return Value(Kind::kOther, {}); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return Value(Kind::kOther, {}); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    // Nearly every string of an answer is an output of an object or an element of a list:
    // those go where they belong at once, as Value would put them.
    if (!frames_.empty()) {
      const Frame& top = frames_.back();
      if (top.open == Open::kObject && top.fills == Fills::kSingle && !top.hrg) {
        top.members->singles[top.slot] = std::string_view(text, length);
        return true;
      }
      if (top.open == Open::kList) {
        top.members->lists[top.slot].emplace_back(text, length);
        return true;
      }
    }
    return Value(Kind::kString, std::string_view(text, length));
  }
  bool StartObject() { return Value(Kind::kObject, {}); }
  bool StartArray() { return Value(Kind::kArray, {}); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool EndArray(rapidjson::SizeType) { return Close(); }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    Name(std::string_view(text, length));
    return true;
  }

 private:
  enum class Kind { kString, kTrue, kFalse, kOther, kObject, kArray };

  bool Close() {
    frames_.pop_back();
    return true;
  }
  void Name(std::string_view name);
  bool Value(Kind kind, std::string_view text);

  AnswerTables& tables_;
  std::vector<Frame>& frames_;
  bool read_object_ = false;
};

void AnswerTables::Reader::Name(std::string_view name) {
  Frame& top = frames_.back();
  top.fills = Fills::kNothing;
  top.hrg = false;
  if (top.open == Open::kError) {
    const int cell = ErrorCell(name);
    if (cell >= 0) {
      top.fills = Fills::kCell;
      top.slot = static_cast<std::size_t>(cell);
    }
    return;
  }
  if (top.open != Open::kObject) return;
  Members& members = *top.members;
  const bool spell = &members == &tables_.spell_;
  if (Is(name, "HRG") && !members.hrg_seen) top.hrg = members.hrg_seen = true;
  if (Is(name, "Success")) {
    top.fills = Fills::kSuccess;
  } else if (Is(name, "Errors")) {
    top.fills = Fills::kErrors;
  } else if (Is(name, "Episodes")) {
    // An episode's own Episodes go nowhere.
    top.fills = spell ? Fills::kEpisodes : Fills::kNothing;
  } else if (!Is(name, "Id")) {  // every answer's, and no table's
    int slot = 0;
    if (!(spell ? tables_.spell_slots_ : tables_.episode_slots_).Find(name, &top.next, &slot)) {
      return;
    }
    top.fills = slot >= 0 ? Fills::kSingle : Fills::kList;
    top.slot = static_cast<std::size_t>(slot >= 0 ? slot : -1 - slot);
  }
}

bool AnswerTables::Reader::Value(Kind kind, std::string_view text) {
  const bool opens = kind == Kind::kObject || kind == Kind::kArray;
  const std::string_view cell = kind == Kind::kString ? text : std::string_view();
  if (frames_.empty()) {
    read_object_ = kind == Kind::kObject;
    if (opens) frames_.push_back({read_object_ ? Open::kObject : Open::kOther, &tables_.spell_});
    return true;
  }
  Frame& top = frames_.back();
  Members& members = *top.members;
  Frame inner{Open::kOther, &members};
  switch (top.open) {
    case Open::kObject:
      if (top.hrg && kind == Kind::kString) {
        members.has_hrg = true;
        members.hrg = text;
      }
      switch (top.fills) {
        case Fills::kSuccess:
          members.has_success = kind == Kind::kTrue || kind == Kind::kFalse;
          members.success = kind == Kind::kTrue;
          break;
        case Fills::kErrors:
          members.errors.clear();
          if (kind == Kind::kArray) inner.open = Open::kErrors;
          break;
        case Fills::kEpisodes:
          tables_.episode_count_ = 0;
          if (kind == Kind::kArray) inner.open = Open::kEpisodes;
          break;
        case Fills::kSingle:
          members.singles[top.slot] = cell;
          break;
        case Fills::kList:
          if (kind == Kind::kArray) {
            members.lists[top.slot].clear();
            inner.open = Open::kList;
            inner.slot = top.slot;
          }
          break;
        default:
          break;
      }
      break;
    case Open::kErrors:
      // An element that is not an object is an error of blank cells.
      members.errors.emplace_back();
      if (kind == Kind::kObject) inner.open = Open::kError;
      break;
    case Open::kError:
      if (top.fills == Fills::kCell) {
        ErrorCells& error = members.errors.back();
        const unsigned bit = 1u << top.slot;
        if (!(error.seen & bit)) {
          error.seen |= bit;
          error.cells[top.slot] = cell;
        }
      }
      break;
    case Open::kList:
      members.lists[top.slot].push_back(cell);
      break;
    case Open::kEpisodes: {
      // No frame points into the episodes while one is added: the spell's are below.
      Members* episode = tables_.NewEpisode();
      if (kind == Kind::kObject) {
        inner.open = Open::kObject;
        inner.members = episode;
      }
      break;
    }
    case Open::kOther:
      break;
  }
  if (opens) frames_.push_back(inner);
  return true;
}

AnswerTables::Members* AnswerTables::NewEpisode() {
  if (episode_count_ == episodes_.size()) {
    episodes_.emplace_back();
    episodes_.back().singles.resize(episode_singles_.size());
    episodes_.back().lists.resize(episode_lists_.size());
  }
  Members* episode = &episodes_[episode_count_++];
  episode->Clear();
  return episode;
}

void AnswerTables::MakePlan(const Slots& slots, bool spell, NamePlan* plan) {
  // Before their outputs, the spell writes Success then Id, an episode Id then Success; both
  // then their errors. Names that Reader::Name settles before looking at the outputs are
  // those names' own, and an episode's Episodes go nowhere (it has no entry).
  const char* const leading[] = {spell ? "Success" : "Id", spell ? "Id" : "Success", "Errors"};
  auto special = [](std::string_view name) {
    return Is(name, "Success") || Is(name, "Id") || Is(name, "Errors") || Is(name, "Episodes");
  };
  auto add = [plan](std::string_view name, Goes goes, std::size_t slot) {
    // A name the answers could write only with escapes is never the text at hand.
    for (char c : name) {
      if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return;
    }
    for (const NamePlan::Name& held : plan->names) {
      if (held.quoted.compare(1, held.quoted.size() - 3, name) == 0) return;  // the first wins
    }
    NamePlan::Name entry;
    entry.quoted = "\"" + std::string(name) + "\":";
    entry.goes = goes;
    entry.slot = slot;
    entry.hrg = Is(name, "HRG");
    plan->names.push_back(std::move(entry));
  };
  for (const char* name : leading) {
    add(name, Is(std::string_view(name), "Id") ? Goes::kNowhere
              : Is(std::string_view(name), "Success") ? Goes::kSuccess
                                                      : Goes::kErrors,
        0);
  }
  for (const auto& [name, slot] : slots.order) {
    if (special(name)) continue;
    if (slot >= 0) {
      add(name, Goes::kSingle, static_cast<std::size_t>(slot));
    } else {
      add(name, Goes::kList, static_cast<std::size_t>(-1 - slot));
    }
  }
  add("HRG", Goes::kNowhere, 0);  // counted even where no table shows it
  if (spell) add("Episodes", Goes::kEpisodes, 0);
  for (NamePlan::Name& entry : plan->names) {
    const std::string& quoted = entry.quoted;
    char head[8] = {}, mask[8] = {};
    for (std::size_t i = 0; i < 8 && i < quoted.size(); ++i) {
      head[i] = quoted[i];
      mask[i] = static_cast<char>(0xFF);
    }
    std::memcpy(&entry.head, head, 8);
    std::memcpy(&entry.head_mask, mask, 8);
    if (quoted.size() >= 8) std::memcpy(&entry.tail, quoted.data() + quoted.size() - 8, 8);
  }
  // A name's text starts with a quote, which the zero bytes these look for are not.
  const std::size_t count = plan->names.size();
  NamePlan::Name none;
  none.quoted = std::string(8, '\0');
  none.head_mask = ~uint64_t{0};
  plan->names.push_back(none);
  plan->names.push_back(none);
  // The names are views of the entries' own text, made once the entries stop moving.
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& quoted = plan->names[i].quoted;
    plan->index.emplace(std::string_view(quoted).substr(1, quoted.size() - 3), i);
  }
}

// Reads the answers as the plug-in writes them: no white space, escape, number or null, an
// object for the answer, strings, booleans and arrays of strings for its members, objects only
// in its Errors and Episodes arrays, strings only in an error. Each member's value goes where
// Reader would put it; most names are told by their text with its quotes and colon compared
// with the name the plan expects next (or the one after it, for an output left out), which
// spares both the name's scan and the look-up of what it fills. Any text outside the form is
// given up on at once, having filled part of the answer, and is read again by Reader.
class AnswerTables::CompactReader : private PlainCursor {
 public:
  CompactReader(AnswerTables* tables, std::string_view text)
      : PlainCursor(text), tables_(*tables) {}

  bool Read() { return Object(&tables_.spell_, tables_.spell_plan_) && at_ == end_; }

 private:
  static constexpr std::string_view kErrorNames[5] = {
      "\"Field\":", "\"Message\":", "\"Value\":", "\"Index\":", "\"Section\":"};

  bool Object(Members* members, const NamePlan& plan) {
    if (!Take('{')) return false;
    if (Take('}')) return true;
    std::size_t next = 0;
    do {
      const NamePlan::Name* name = nullptr;
      if (!Name(plan, &next, &name)) return false;
      // Most members are strings that fill a single (or nothing), read here in line rather
      // than by the call that reads any member, as Member would read them.
      const Goes goes = name ? name->goes : Goes::kNowhere;
      if ((goes == Goes::kSingle || goes == Goes::kNowhere) && at_ != end_ && *at_ == '"') {
        ++at_;
        std::string_view text;
        if (!ReadPlainString(&at_, end_, &text)) return false;
        if (goes == Goes::kSingle) members->singles[name->slot] = text;
        if (name && name->hrg && !members->hrg_seen) {
          members->hrg_seen = true;
          members->has_hrg = true;
          members->hrg = text;
        }
        continue;
      }
      if (goes == Goes::kSuccess && at_ != end_ && (*at_ == 't' || *at_ == 'f')) {
        const bool value = *at_ == 't';
        if (!Word(value ? std::string_view("true") : std::string_view("false"))) return false;
        if (name->hrg && !members->hrg_seen) members->hrg_seen = true;
        members->has_success = true;
        members->success = value;
        continue;
      }
      if (!Member(members, name)) return false;
    } while (Take(','));
    return Take('}');
  }
  // The entry of the name at hand (null for a name no table reads), stepped past with its
  // colon.
  bool Name(const NamePlan& plan, std::size_t* next, const NamePlan::Name** found) {
    const std::size_t left = static_cast<std::size_t>(end_ - at_);
    if (left >= 8) {
      uint64_t head;
      std::memcpy(&head, at_, 8);
      const NamePlan::Name* const guess = plan.names.data() + *next;
      for (int k = 0; k < 2; ++k) {
        const NamePlan::Name& name = guess[k];
        if ((head & name.head_mask) != name.head) continue;
        const std::size_t size = name.quoted.size();
        if (size > 8) {
          if (left < size) continue;
          uint64_t tail;
          std::memcpy(&tail, at_ + size - 8, 8);
          if (tail != name.tail) continue;
          if (size > 16 && !SameBytes(at_ + 8, name.quoted.data() + 8, size - 16)) continue;
        }
        at_ += size;
        *found = &name;
        *next += static_cast<std::size_t>(k) + 1;
        return true;
      }
    }
    std::string_view text;
    if (!String(&text) || !Take(':')) return false;
    auto it = plan.index.find(text);
    if (it == plan.index.end()) return true;
    *found = &plan.names[it->second];
    *next = it->second + 1;
    return true;
  }
  bool Member(Members* members, const NamePlan::Name* name) {
    const Goes goes = name ? name->goes : Goes::kNowhere;
    const bool hrg = name && name->hrg && !members->hrg_seen;
    if (hrg) members->hrg_seen = true;
    if (at_ == end_) return false;
    const char first = *at_;
    if (first == '"') {
      std::string_view text;
      if (!String(&text)) return false;
      if (hrg) {
        members->has_hrg = true;
        members->hrg = text;
      }
      if (goes == Goes::kSingle) {
        members->singles[name->slot] = text;
      } else {
        Other(members, goes, false, false);
      }
      return true;
    }
    if (first == 't' || first == 'f') {
      const bool value = first == 't';
      if (!Word(value ? std::string_view("true") : std::string_view("false"))) return false;
      if (goes == Goes::kSingle) {
        members->singles[name->slot] = {};
      } else {
        Other(members, goes, true, value);
      }
      return true;
    }
    if (first != '[') return false;
    switch (goes) {
      case Goes::kErrors:
        members->errors.clear();
        return Errors(members);
      case Goes::kEpisodes:
        tables_.episode_count_ = 0;
        return Episodes();
      case Goes::kList: {
        std::vector<std::string_view>& list = members->lists[name->slot];
        list.clear();
        return Strings(&list);
      }
      case Goes::kSingle:
        members->singles[name->slot] = {};
        return Strings(nullptr);
      default:
        Other(members, goes, false, false);
        return Strings(nullptr);
    }
  }
  // A value that is neither a single's nor an array where one is wanted, for what it goes to.
  void Other(Members* members, Goes goes, bool is_bool, bool value) {
    switch (goes) {
      case Goes::kSuccess:
        members->has_success = is_bool;
        members->success = is_bool && value;
        break;
      case Goes::kErrors:
        members->errors.clear();
        break;
      case Goes::kEpisodes:
        tables_.episode_count_ = 0;
        break;
      default:  // a list stays as it was
        break;
    }
  }
  bool Errors(Members* members) {
    ++at_;  // [
    if (Take(']')) return true;
    do {
      if (!Take('{')) return false;
      ErrorCells& error = members->errors.emplace_back();
      if (Take('}')) continue;
      std::size_t next = 0;
      do {
        int cell = -1;
        std::string_view text;
        if (!ErrorName(&next, &cell) || !String(&text)) return false;
        if (cell < 0) continue;
        const unsigned bit = 1u << cell;
        if (!(error.seen & bit)) {
          error.seen |= bit;
          error.cells[cell] = text;
        }
      } while (Take(','));
      if (!Take('}')) return false;
    } while (Take(','));
    return Take(']');
  }
  bool ErrorName(std::size_t* next, int* cell) {
    const std::size_t left = static_cast<std::size_t>(end_ - at_);
    if (*next < 5) {
      const std::string_view quoted = kErrorNames[*next];  // sizes known when compiled
      if (left >= quoted.size() && SameBytes(at_, quoted.data(), quoted.size())) {
        at_ += quoted.size();
        *cell = static_cast<int>((*next)++);
        return true;
      }
    }
    std::string_view text;
    if (!String(&text) || !Take(':')) return false;
    *cell = ErrorCell(text);
    if (*cell >= 0) *next = static_cast<std::size_t>(*cell) + 1;
    return true;
  }
  bool Episodes() {
    ++at_;  // [
    if (Take(']')) return true;
    do {
      // No episode is held while the next one is added.
      if (!Object(tables_.NewEpisode(), tables_.episode_plan_)) return false;
    } while (Take(','));
    return Take(']');
  }
  // An array of strings, into `list` unless it is null.
  bool Strings(std::vector<std::string_view>* list) {
    ++at_;  // [
    if (Take(']')) return true;
    do {
      std::string_view text;
      if (!String(&text)) return false;
      if (list) list->push_back(text);
    } while (Take(','));
    return Take(']');
  }

  AnswerTables& tables_;
};

void AnswerTables::Read(std::string_view answer) {
  auto start = [this] {
    spell_.Clear();
    episode_count_ = 0;
    frames_.clear();
  };
  // The answers as the plug-in writes them are read by PlainJson, at a fraction of the cost;
  // any other text again from the start by rapidjson's reader, whose verdict stands.
  // PlainJson leaves the text as it is: the answer is read where it lies, and copied only for
  // the in-place parse.
  start();
  if (CompactReader(this, answer).Read()) return;
  start();
  Reader plain(this);
  if (PlainJson<Reader>(answer, &plain).Read()) {
    if (!plain.read_object()) start();
    return;
  }
  start();
  text_.assign(answer);
  Reader handler(this);
  rapidjson::InsituStringStream stream(text_.data());
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseDefaultFlags | rapidjson::kParseInsituFlag;
  if (reader.Parse<kFlags>(stream, handler).IsError() || !handler.read_object()) start();
}

void AnswerTables::AddErrors(const std::vector<ErrorCells>& errors, const UnitRow& row,
                             std::string_view lead) {
  if (errors.empty()) return;
  // The file's cell is the same for every error of an input, and the line is written as
  // digits where it is needed rather than made a string first.
  char digits[24];
  const std::string_view line(
      digits, static_cast<std::size_t>(
                  std::to_chars(digits, digits + sizeof digits, row.line).ptr - digits));
  const std::string_view file = file_cells_[static_cast<std::size_t>(row.input)];
  for (const ErrorCells& error : errors) {
    Row cells(*this, &ends_[kErrors]);
    cells.Cells(file);
    cells.CellsOf(&line, 1);
    cells.ShortCells(lead);
    cells.CellsOf(error.cells, std::size(error.cells));
    cells.End();
    digest_.errors.emplace_back(error.cells[0], error.cells[1]);
  }
}

void AnswerTables::AddLists(const Members& members, const std::vector<std::string>& names,
                            int unbundled_list, std::string_view lead) {
  for (std::size_t n = 0; n < names.size(); ++n) {
    const bool unbundled = static_cast<int>(n) == unbundled_list;
    std::size_t position = 0;
    for (std::string_view element : members.lists[n]) {
      ++position;
      Row cells(*this, &ends_[unbundled ? kUnbundled : kLists]);
      cells.ShortCells(lead);
      if (unbundled) {
        cells.CellsOf(&element, 1);
      } else {
        const std::string at = std::to_string(position);
        const std::string_view row[] = {names[n], at, element};
        cells.CellsOf(row, std::size(row));
      }
      cells.End();
    }
  }
}

void AnswerTables::Add(const SpellUnit& unit, std::string_view answer, TableText* out) {
  std::string* const texts[kTables] = {&out->episodes, &out->spells, &out->unbundled,
                                       &out->lists, &out->errors};
  for (int t = 0; t < kTables; ++t) ends_[t] = {texts[t], texts[t]->size()};
  AddRows(unit, answer);
  // The room made past the rows is not the tables'.
  for (int t = 0; t < kTables; ++t) texts[t]->resize(ends_[t].used);
}

void AnswerTables::AddInPlace(const SpellUnit& unit, std::string_view answer,
                              OpenTableText* out) {
  for (int t = 0; t < kTables; ++t) ends_[t] = {&out->texts[t], out->used[t]};
  AddRows(unit, answer);
  for (int t = 0; t < kTables; ++t) out->used[t] = ends_[t].used;
}

void AnswerTables::AddRows(const SpellUnit& unit, std::string_view answer) {
  digest_.Clear();
  if (unit.request.empty()) {
    spell_.Clear();
    episode_count_ = 0;
  } else {
    Read(answer);
  }
  digest_.has_success = spell_.has_success;
  digest_.success = spell_.success;
  digest_.has_spell_hrg = spell_.has_hrg;
  digest_.spell_hrg = spell_.hrg;
  if (spell_days_slot_ >= 0) digest_.spell_days = spell_.singles[spell_days_slot_];
  if (spell_episodes_slot_ >= 0) digest_.spell_episodes = spell_.singles[spell_episodes_slot_];

  // The spell: its row, its errors (credited to its first row in the file) and its lists.
  if (!unit.request.empty()) {
    // The spell's cell is made once, for its own row and the rows of its errors and lists.
    spell_lead_.clear();
    Cell(&spell_lead_, unit.spell_id);
    spell_lead_.push_back(delimiter_);
    const std::string_view spell_lead = spell_lead_;
    if (has_spells()) {
      Row cells(*this, &ends_[kSpells]);
      cells.ShortCells(spell_lead.substr(0, spell_lead.size() - 1));
      cells.Cell(SuccessCell(spell_.success));
      cells.Cell(std::to_string(unit.episode_ids.size()));
      cells.CellsOf(spell_.singles.data(), spell_.singles.size());
      cells.End();
    }
    const UnitRow& first =
        unit.rows[*std::min_element(unit.episode_rows.begin(), unit.episode_rows.end())];
    AddErrors(spell_.errors, first, spell_lead);
    AddLists(spell_, spell_lists_, spell_unbundled_, spell_lead);
  }

  // Every row, in input order.
  for (const UnitRow& row : unit.rows) {
    Row cells(*this, &ends_[kEpisodes]);
    cells.Cells(row.prefix);
    // A row that is not grouped belongs to no spell, even where it stands inside one.
    if (!row.error.empty()) {
      cells.Cell("");
      cells.Cell("");
      cells.Cell("false");
      cells.Blanks(episode_singles_.size());
      cells.End();
      Row error(*this, &ends_[kErrors]);
      error.Cells(file_cells_[static_cast<std::size_t>(row.input)]);
      error.Cell(std::to_string(row.line));
      error.Cell("");
      error.Cell("");
      error.Cell("ROW");
      error.Cell(row.error);
      for (int i = 0; i < 3; ++i) error.Cell("");
      error.End();
      continue;
    }
    const std::string& id = unit.episode_ids[static_cast<std::size_t>(row.episode)];
    if (static_cast<std::size_t>(row.episode) >= episode_count_) {
      cells.Cell(unit.spell_id);
      cells.Cell(id);
      // Not answered: blank.
      cells.Cell("false");
      cells.Blanks(episode_singles_.size());
      cells.End();
      continue;
    }
    const Members& episode = episodes_[static_cast<std::size_t>(row.episode)];
    // The row's Spell and Episode cells, as written, lead the rows of its errors and lists
    // too: the episodes' text is not written again until they are.
    const std::string_view ids[] = {unit.spell_id, id};
    const std::size_t lead_at = cells.offset();
    cells.CellsOf(ids, std::size(ids));
    const std::size_t lead_end = cells.offset();
    const std::string_view success = SuccessCell(episode.success);
    cells.CellsOf(&success, 1);
    cells.CellsOf(episode.singles.data(), episode.singles.size());
    cells.End();
    // Taken once the row is written, since writing it may move the text.
    const std::string_view lead = cells.Between(lead_at, lead_end);
    AddErrors(episode.errors, row, lead);
    AddLists(episode, episode_lists_, episode_unbundled_, lead);
  }
  // The episodes' HRGs in the answer's order, as the summary counts them.
  for (std::size_t i = 0; i < episode_count_; ++i) {
    if (episodes_[i].has_hrg) digest_.episode_hrgs.push_back(episodes_[i].hrg);
  }
}

}  // namespace tessel::tabular
