#include "tabular/unit_codec.h"

#include <cstdint>
#include <cstring>

namespace tessel::tabular {

namespace {

template <typename Number>
void PutNumber(Number value, std::string* out) {
  out->append(reinterpret_cast<const char*>(&value), sizeof(value));
}

void PutText(std::string_view text, std::string* out) {
  PutNumber(static_cast<uint32_t>(text.size()), out);
  out->append(text);
}

// Reads from the front of `bytes`, refusing to read past its end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  template <typename Number>
  bool Take(Number* value) {
    if (bytes_.size() < sizeof(*value)) return false;
    std::memcpy(value, bytes_.data(), sizeof(*value));
    bytes_.remove_prefix(sizeof(*value));
    return true;
  }
  bool TakeText(std::string* text) {
    uint32_t size = 0;
    if (!Take(&size) || bytes_.size() < size) return false;
    text->assign(bytes_.data(), size);
    bytes_.remove_prefix(size);
    return true;
  }
  // A count of items each at least `least` bytes long, which the bytes left can hold.
  bool TakeCount(std::size_t least, uint32_t* count) {
    return Take(count) && *count <= bytes_.size() / least;
  }
  bool done() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

constexpr std::size_t kLeastRowBytes =
    sizeof(int32_t) + sizeof(int64_t) + 2 * sizeof(uint32_t) + sizeof(int32_t);

}  // namespace

void EncodeUnitRows(const SpellUnit& unit, std::string* out) {
  PutText(unit.spell_id, out);
  PutNumber(static_cast<uint32_t>(unit.rows.size()), out);
  for (const UnitRow& row : unit.rows) {
    PutNumber(static_cast<int32_t>(row.input), out);
    PutNumber(static_cast<int64_t>(row.line), out);
    PutText(row.prefix, out);
    PutText(row.error, out);
    PutNumber(static_cast<int32_t>(row.episode), out);
  }
  PutNumber(static_cast<uint32_t>(unit.episode_ids.size()), out);
  for (const std::string& id : unit.episode_ids) PutText(id, out);
  // Each episode's row, as its place in `rows`.
  for (std::size_t row : unit.episode_rows) PutNumber(static_cast<uint32_t>(row), out);
}

bool DecodeUnitRows(std::string_view bytes, SpellUnit* unit) {
  Reader in(bytes);
  uint32_t count = 0;
  if (!in.TakeText(&unit->spell_id) || !in.TakeCount(kLeastRowBytes, &count)) return false;
  unit->rows.resize(count);
  for (UnitRow& row : unit->rows) {
    int32_t input = 0, episode = 0;
    int64_t line = 0;
    if (!in.Take(&input) || !in.Take(&line) || !in.TakeText(&row.prefix) ||
        !in.TakeText(&row.error) || !in.Take(&episode)) {
      return false;
    }
    row.input = input;
    row.line = line;
    row.episode = episode;
  }
  if (!in.TakeCount(sizeof(uint32_t), &count)) return false;
  unit->episode_ids.resize(count);
  for (std::string& id : unit->episode_ids) {
    if (!in.TakeText(&id)) return false;
  }
  unit->episode_rows.resize(count);
  for (std::size_t& row : unit->episode_rows) {
    uint32_t place = 0;
    if (!in.Take(&place) || place >= unit->rows.size()) return false;
    row = place;
  }
  // What AnswerTables takes on trust: an episode's row names that episode.
  for (const UnitRow& row : unit->rows) {
    if (row.error.empty() &&
        (row.episode < 0 || static_cast<std::size_t>(row.episode) >= count)) {
      return false;
    }
  }
  return in.done();
}

void EncodeScannedUnit(const SpellUnit& unit, std::string* out) {
  // Written in place into room made once, rather than appended a number at a time: the process
  // that scans the extracts for many workers encodes every unit.
  constexpr std::size_t kPartBytes = sizeof(int32_t) + sizeof(int64_t) + sizeof(uint64_t);
  const std::size_t start = out->size();
  out->resize(start + sizeof(uint64_t) + 3 * sizeof(uint32_t) + unit.key_error.size() +
              unit.raw_parts.size() * kPartBytes + unit.raw.size());
  char* at = out->data() + start;
  auto put = [&at](auto value) {
    std::memcpy(at, &value, sizeof(value));
    at += sizeof(value);
  };
  auto put_text = [&at, &put](std::string_view text) {
    put(static_cast<uint32_t>(text.size()));
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at += text.size();
  };
  put(static_cast<uint64_t>(unit.rows_before));
  put_text(unit.key_error);
  put(static_cast<uint32_t>(unit.raw_parts.size()));
  for (const SpellUnit::RawPart& part : unit.raw_parts) {
    put(static_cast<int32_t>(part.input));
    put(static_cast<int64_t>(part.line));
    put(static_cast<uint64_t>(part.bytes));
  }
  put_text(unit.raw);
}

bool DecodeScannedUnit(std::string_view bytes, SpellUnit* unit) {
  Reader in(bytes);
  uint64_t rows_before = 0;
  uint32_t count = 0;
  constexpr std::size_t kPartBytes = sizeof(int32_t) + sizeof(int64_t) + sizeof(uint64_t);
  if (!in.Take(&rows_before) || !in.TakeText(&unit->key_error) ||
      !in.TakeCount(kPartBytes, &count)) {
    return false;
  }
  unit->rows_before = rows_before;
  unit->raw_parts.resize(count);
  uint64_t total = 0;
  for (SpellUnit::RawPart& part : unit->raw_parts) {
    int32_t input = 0;
    int64_t line = 0;
    uint64_t size = 0;
    if (!in.Take(&input) || !in.Take(&line) || !in.Take(&size) || input < 0 ||
        size > bytes.size()) {
      return false;
    }
    part = {input, line, static_cast<std::size_t>(size)};
    total += size;
  }
  return in.TakeText(&unit->raw) && total == unit->raw.size() && in.done();
}

}  // namespace tessel::tabular
