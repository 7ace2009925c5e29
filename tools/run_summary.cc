#include "run_summary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "display_numbers.h"

namespace tessel::tools {

namespace {

// The encoded form: fixed-width native integers (a worker and its parent are one program on
// one machine), texts as a 32-bit length and the bytes.
void PutNumber(std::string* out, uint64_t value) {
  out->append(reinterpret_cast<const char*>(&value), sizeof(value));
}
void PutText(std::string* out, const std::string& text) {
  uint32_t length = static_cast<uint32_t>(text.size());
  out->append(reinterpret_cast<const char*>(&length), sizeof(length));
  out->append(text);
}

class Decoder {
 public:
  explicit Decoder(std::string_view data) : data_(data) {}
  bool ok() const { return ok_; }
  bool done() const { return ok_ && at_ == data_.size(); }

  uint64_t Number() {
    uint64_t value = 0;
    Take(&value, sizeof(value));
    return value;
  }
  uint32_t Length() {
    uint32_t value = 0;
    Take(&value, sizeof(value));
    return value;
  }
  std::string Text() {
    uint32_t length = Length();
    if (!ok_ || length > data_.size() - at_) {
      ok_ = false;
      return {};
    }
    std::string text(data_.substr(at_, length));
    at_ += length;
    return text;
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

void AddCounts(RunSummary::Counts* into, const RunSummary::Counts& from) {
  into->records += from.records;
  into->grouped += from.grouped;
  into->failed += from.failed;
}

std::string Rate(uint64_t records, double seconds) {
  if (seconds <= 0) return "";
  return ", " + WithThousands(static_cast<uint64_t>(records / seconds)) + " a second";
}

}  // namespace

void RunSummary::Count(Tally* tally, const std::string& key, uint64_t by) {
  auto it = tally->find(key);
  if (it != tally->end()) {
    it->second += by;
  } else if (tally->size() < kMaxKeys) {
    tally->emplace(key, by);
  } else {
    (*tally)[kOtherKey] += by;
  }
}

void RunSummary::ErrorKey(const std::string& field, const std::string& message,
                          std::string* key) {
  uint32_t length = static_cast<uint32_t>(field.size());
  key->assign(reinterpret_cast<const char*>(&length), sizeof(length));
  key->append(field);
  key->append(message);
}

std::pair<std::string, std::string> RunSummary::SplitErrorKey(const std::string& key) {
  uint32_t length = 0;
  if (key.size() < sizeof(length)) return {key, ""};  // the "(other)" bucket
  std::memcpy(&length, key.data(), sizeof(length));
  if (length > key.size() - sizeof(length)) return {key, ""};
  return {key.substr(sizeof(length), length), key.substr(sizeof(length) + length)};
}

void RunSummary::Add(std::string_view request, std::string_view answer) {
  ++total_.records;
  ScanAnswer(answer, &facts_);
  if (!facts_.has_success) {
    ++not_requests_;
    return;
  }
  (facts_.success ? total_.grouped : total_.failed) += 1;

  if (!ScanRequestGroup(request, &group_)) group_ = kNoGroupKey;
  auto method = methods_.find(group_);
  if (method == methods_.end()) {
    method = methods_.emplace(methods_.size() < kMaxKeys ? group_ : kOtherKey, Counts{}).first;
  }
  ++method->second.records;
  (facts_.success ? method->second.grouped : method->second.failed) += 1;

  if (facts_.has_spell_hrg) {
    Count(&hrgs_, facts_.spell_hrg, 1);
  } else {
    for (const std::string& hrg : facts_.episode_hrgs) Count(&hrgs_, hrg, 1);
  }
  for (const auto& [field, message] : facts_.errors) {
    ErrorKey(field, message, &key_);
    Count(&errors_, key_, 1);
  }
}

void RunSummary::Merge(const RunSummary& other) {
  AddCounts(&total_, other.total_);
  not_requests_ += other.not_requests_;
  for (const auto& [group, counts] : other.methods_) {
    auto method = methods_.find(group);
    if (method == methods_.end()) {
      method = methods_.emplace(methods_.size() < kMaxKeys ? group : kOtherKey, Counts{}).first;
    }
    AddCounts(&method->second, counts);
  }
  for (const auto& [hrg, count] : other.hrgs_) Count(&hrgs_, hrg, count);
  for (const auto& [key, count] : other.errors_) Count(&errors_, key, count);
}

std::string RunSummary::Encode() const {
  std::string out;
  PutNumber(&out, total_.records);
  PutNumber(&out, total_.grouped);
  PutNumber(&out, total_.failed);
  PutNumber(&out, not_requests_);
  PutNumber(&out, methods_.size());
  for (const auto& [group, counts] : methods_) {
    PutText(&out, group);
    PutNumber(&out, counts.records);
    PutNumber(&out, counts.grouped);
    PutNumber(&out, counts.failed);
  }
  for (const Tally* tally : {&hrgs_, &errors_}) {
    PutNumber(&out, tally->size());
    for (const auto& [key, count] : *tally) {
      PutText(&out, key);
      PutNumber(&out, count);
    }
  }
  return out;
}

bool RunSummary::Decode(std::string_view data) {
  Decoder in(data);
  RunSummary decoded;
  decoded.total_.records = in.Number();
  decoded.total_.grouped = in.Number();
  decoded.total_.failed = in.Number();
  decoded.not_requests_ = in.Number();
  for (uint64_t n = in.Number(); in.ok() && n > 0; --n) {
    std::string group = in.Text();
    Counts& counts = decoded.methods_[group];
    counts.records = in.Number();
    counts.grouped = in.Number();
    counts.failed = in.Number();
  }
  for (Tally* tally : {&decoded.hrgs_, &decoded.errors_}) {
    for (uint64_t n = in.Number(); in.ok() && n > 0; --n) {
      std::string key = in.Text();
      (*tally)[key] += in.Number();
    }
  }
  if (!in.done()) return false;
  *this = std::move(decoded);
  return true;
}

std::vector<std::pair<std::string, uint64_t>> RunSummary::Top(const Tally& tally) {
  std::vector<std::pair<std::string, uint64_t>> entries(tally.begin(), tally.end());
  // Most frequent first; equal counts in key order, so that the list is the same however the
  // records were shared out.
  auto order = [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  std::size_t keep = std::min(entries.size(), kTopCount);
  std::partial_sort(entries.begin(), entries.begin() + keep, entries.end(), order);
  entries.resize(keep);
  return entries;
}

std::string RunSummary::Text(double seconds, int jobs) const {
  char figure[64];
  std::snprintf(figure, sizeof(figure), "%.2f s", seconds);
  std::string text = "tessel group: " + WithThousands(total_.records) + " records in " + figure +
                     Rate(total_.records, seconds) + ", " + std::to_string(jobs) +
                     (jobs == 1 ? " job\n" : " jobs\n");
  text += "  grouped " + WithThousands(total_.grouped) + ", failed " +
          WithThousands(total_.failed) + ", not a request " + WithThousands(not_requests_) +
          "\n";
  for (const auto& [group, counts] : methods_) {
    std::snprintf(figure, sizeof(figure), "  %-8s", group.c_str());
    text += figure + WithThousands(counts.records) + " records: " +
            WithThousands(counts.grouped) + " grouped, " + WithThousands(counts.failed) +
            " failed\n";
  }
  auto hrgs = Top(hrgs_);
  if (!hrgs.empty()) {
    text += "  most frequent HRGs:";
    for (const auto& [hrg, count] : hrgs) text += " " + hrg + " " + WithThousands(count) + ",";
    text.back() = '\n';
  }
  auto errors = Top(errors_);
  if (!errors.empty()) {
    text += "  most frequent errors:\n";
    for (const auto& [key, count] : errors) {
      auto [field, message] = SplitErrorKey(key);
      std::snprintf(figure, sizeof(figure), "    %10s  ", WithThousands(count).c_str());
      text += figure + field + ": " + message + "\n";
    }
  }
  return text;
}

std::string RunSummary::Json(double seconds, int jobs) const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  auto text = [&writer](const std::string& value) {
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
  };
  writer.StartObject();
  writer.Key("Records");
  writer.Uint64(total_.records);
  writer.Key("Grouped");
  writer.Uint64(total_.grouped);
  writer.Key("Failed");
  writer.Uint64(total_.failed);
  writer.Key("NotRequests");
  writer.Uint64(not_requests_);
  writer.Key("Seconds");
  writer.Double(seconds);
  writer.Key("Jobs");
  writer.Int(jobs);
  writer.Key("Methods");
  writer.StartArray();
  for (const auto& [group, counts] : methods_) {
    writer.StartObject();
    writer.Key("Group");
    text(group);
    writer.Key("Records");
    writer.Uint64(counts.records);
    writer.Key("Grouped");
    writer.Uint64(counts.grouped);
    writer.Key("Failed");
    writer.Uint64(counts.failed);
    writer.EndObject();
  }
  writer.EndArray();
  writer.Key("HRGs");
  writer.StartArray();
  for (const auto& [hrg, count] : Top(hrgs_)) {
    writer.StartObject();
    writer.Key("HRG");
    text(hrg);
    writer.Key("Count");
    writer.Uint64(count);
    writer.EndObject();
  }
  writer.EndArray();
  writer.Key("Errors");
  writer.StartArray();
  for (const auto& [key, count] : Top(errors_)) {
    auto [field, message] = SplitErrorKey(key);
    writer.StartObject();
    writer.Key("Field");
    text(field);
    writer.Key("Message");
    text(message);
    writer.Key("Count");
    writer.Uint64(count);
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace tessel::tools
