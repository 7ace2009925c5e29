#include "summary_codec.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace tessel::tools {

namespace {

void PutNumber(std::string* out, uint64_t value) {
  out->append(reinterpret_cast<const char*>(&value), sizeof(value));
}

void PutText(std::string* out, const std::string& text) {
  uint32_t length = static_cast<uint32_t>(text.size());
  out->append(reinterpret_cast<const char*>(&length), sizeof(length));
  out->append(text);
}

void PutCounts(std::string* out, const RunSummary::Counts& counts) {
  PutNumber(out, counts.records);
  PutNumber(out, counts.grouped);
  PutNumber(out, counts.failed);
}

// Reads the encoded form front to back; after the first value that does not fit in what is
// left, every read gives zero and ok() is false.
class Decoder {
 public:
  explicit Decoder(std::string_view data) : data_(data) {}
  bool ok() const { return ok_; }
  std::size_t at() const { return at_; }
  bool done() const { return ok_ && at_ == data_.size(); }

  uint64_t Number() {
    uint64_t value = 0;
    Take(&value, sizeof(value));
    return value;
  }
  std::string Text() {
    uint32_t length = 0;
    Take(&length, sizeof(length));
    if (!ok_ || length > data_.size() - at_) {
      ok_ = false;
      return {};
    }
    std::string text(data_.substr(at_, length));
    at_ += length;
    return text;
  }
  RunSummary::Counts Counts() {
    RunSummary::Counts counts;
    counts.records = Number();
    counts.grouped = Number();
    counts.failed = Number();
    return counts;
  }

 private:
  void Take(void* target, std::size_t size) {
    if (!ok_ || size > data_.size() - at_) {
      ok_ = false;
      return;
    }
    std::memcpy(target, data_.data() + at_, size);
    at_ += size;
  }

  std::string_view data_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

std::string EncodeSummary(const RunSummary& summary) {
  std::string out;
  PutCounts(&out, summary.total());
  PutNumber(&out, summary.not_requests());
  PutNumber(&out, summary.methods().size());
  for (const auto& [group, counts] : summary.methods()) {
    PutText(&out, group);
    PutCounts(&out, counts);
  }
  for (const RunSummary::Tally* tally : {&summary.hrgs(), &summary.errors()}) {
    PutNumber(&out, tally->size());
    for (const auto& [key, count] : *tally) {
      PutText(&out, key);
      PutNumber(&out, count);
    }
  }
  for (const RunSummary::Spread* spread : {&summary.spell_days(), &summary.spell_episodes()}) {
    PutNumber(&out, spread->size());
    for (const auto& [value, count] : *spread) {
      PutNumber(&out, value);
      PutNumber(&out, count);
    }
  }
  return out;
}

bool DecodeSummary(std::string_view data, RunSummary* summary, std::string* error) {
  Decoder in(data);
  RunSummary decoded;
  RunSummary::Counts total = in.Counts();
  decoded.AddTotals(total, in.Number());
  // Each count of entries is checked against the bytes left only by reading them, so a
  // damaged count ends the loop at the first entry that does not fit.
  for (uint64_t n = in.Number(); in.ok() && n > 0; --n) {
    std::string group = in.Text();
    RunSummary::Counts counts = in.Counts();
    if (in.ok()) decoded.AddMethod(group, counts);
  }
  for (bool hrgs : {true, false}) {
    for (uint64_t n = in.Number(); in.ok() && n > 0; --n) {
      std::string key = in.Text();
      uint64_t count = in.Number();
      if (!in.ok()) break;
      if (hrgs) {
        decoded.AddHrg(key, count);
      } else {
        decoded.AddError(key, count);
      }
    }
  }
  for (bool days : {true, false}) {
    for (uint64_t n = in.Number(); in.ok() && n > 0; --n) {
      uint64_t value = in.Number();
      uint64_t count = in.Number();
      if (!in.ok()) break;
      if (days) {
        decoded.AddSpellDays(value, count);
      } else {
        decoded.AddSpellEpisodes(value, count);
      }
    }
  }
  if (!in.ok()) {
    *error = "the counts are cut short (" + std::to_string(data.size()) + " bytes)";
    return false;
  }
  if (!in.done()) {
    *error = "the counts are followed by " + std::to_string(data.size() - in.at()) +
             " bytes of something else";
    return false;
  }
  *summary = std::move(decoded);
  return true;
}

}  // namespace tessel::tools
