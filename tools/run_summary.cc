#include "run_summary.h"

#include <cstring>

namespace tessel::tools {

namespace {

void AddCounts(RunSummary::Counts* into, const RunSummary::Counts& from) {
  into->records += from.records;
  into->grouped += from.grouped;
  into->failed += from.failed;
}

}  // namespace

uint64_t* RunSummary::CountAt(Tally* tally, const std::string& key, uint64_t by) {
  auto it = tally->find(key);
  if (it != tally->end()) {
    it->second += by;
    return &it->second;
  }
  if (tally->size() < kMaxKeys) return &tally->emplace(key, by).first->second;
  (*tally)[kOtherKey] += by;
  return nullptr;
}

RunSummary::Counts& RunSummary::MethodCounts(const std::string& group) {
  if (last_method_.counts && last_method_.group == group) return *last_method_.counts;
  auto method = methods_.find(group);
  if (method == methods_.end()) {
    method = methods_.emplace(methods_.size() < kMaxKeys ? group : kOtherKey, Counts{}).first;
  }
  last_method_.group = group;
  last_method_.counts = &method->second;
  return method->second;
}

void RunSummary::CountHrg(std::string_view hrg) {
  if (uint64_t* count = recent_hrgs_.Find(hrg, {})) {
    ++*count;
    return;
  }
  scratch_.assign(hrg);
  if (uint64_t* count = CountAt(&hrgs_, scratch_, 1)) recent_hrgs_.Keep(hrg, {}, count);
}

void RunSummary::CountError(std::string_view field, std::string_view message) {
  if (uint64_t* count = recent_errors_.Find(field, message)) {
    ++*count;
    return;
  }
  MakeErrorKey(field, message, &key_);
  if (uint64_t* count = CountAt(&errors_, key_, 1)) recent_errors_.Keep(field, message, count);
}

void RunSummary::ErrorKey(const std::string& field, const std::string& message,
                          std::string* key) {
  MakeErrorKey(field, message, key);
}

std::pair<std::string, std::string> RunSummary::SplitErrorKey(const std::string& key) {
  uint32_t length = 0;
  if (key.size() < sizeof(length)) return {key, ""};  // the "(other)" bucket
  std::memcpy(&length, key.data(), sizeof(length));
  if (length > key.size() - sizeof(length)) return {key, ""};
  return {key.substr(sizeof(length), length), key.substr(sizeof(length) + length)};
}

template <typename Facts>
void RunSummary::CountAnswer(std::string_view request, const Facts& facts) {
  if (facts.has_success) ReadGroup(request);
  AddFactsOf(group_, facts);
}

void RunSummary::ReadGroup(std::string_view request) {
  std::string_view group;
  if (ScanCompactRequestGroup(request, &group)) {
    if (group != group_) group_.assign(group);  // most runs are of one method
  } else if (!ScanRequestGroup(request, &group_)) {
    group_ = kNoGroupKey;
  }
}

void RunSummary::Add(std::string_view request, std::string_view answer) {
  // The answers the plug-in writes are read where they lie by a reader of their compact form,
  // for a small part of the streaming reader's cost; any other text again from the start by
  // ScanAnswer, whose facts stand.
  if (ScanCompactAnswer(answer, &views_)) {
    CountAnswer(request, views_);
    return;
  }
  ScanAnswer(answer, &facts_);
  CountAnswer(request, facts_);
}

bool RunSummary::WholeNumber(std::string_view text, uint64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = number;
  return true;
}

void RunSummary::AddTotals(const Counts& counts, uint64_t not_requests) {
  AddCounts(&total_, counts);
  not_requests_ += not_requests;
}

void RunSummary::AddMethod(const std::string& group, const Counts& counts) {
  auto method = methods_.find(group);
  if (method == methods_.end()) {
    method = methods_.emplace(methods_.size() < kMaxKeys ? group : kOtherKey, Counts{}).first;
  }
  AddCounts(&method->second, counts);
}

void RunSummary::Merge(const RunSummary& other) {
  AddTotals(other.total_, other.not_requests_);
  for (const auto& [group, counts] : other.methods_) AddMethod(group, counts);
  for (const auto& [hrg, count] : other.hrgs_) AddHrg(hrg, count);
  for (const auto& [key, count] : other.errors_) AddError(key, count);
  for (const auto& [days, count] : other.spell_days_) AddSpellDays(days, count);
  for (const auto& [episodes, count] : other.spell_episodes_) AddSpellEpisodes(episodes, count);
}

}  // namespace tessel::tools
