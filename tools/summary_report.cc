#include "summary_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "display_numbers.h"

namespace tessel::tools {

namespace {

std::string Rate(uint64_t records, double seconds) {
  if (seconds <= 0) return "";
  return ", " + WithThousands(static_cast<uint64_t>(records / seconds)) + " a second";
}

std::vector<std::pair<std::string, uint64_t>> Top(const RunSummary::Tally& tally) {
  std::vector<std::pair<std::string, uint64_t>> entries(tally.begin(), tally.end());
  // Most frequent first; equal counts in key order, so that the list is the same however the
  // records were shared out.
  auto order = [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  std::size_t keep = std::min(entries.size(), RunSummary::kTopCount);
  std::partial_sort(entries.begin(), entries.begin() + keep, entries.end(), order);
  entries.resize(keep);
  return entries;
}

}  // namespace

std::string SpreadRange::Label() const {
  if (last == kOpen) return std::to_string(first) + "+";
  if (first == last) return std::to_string(first);
  return std::to_string(first) + "-" + std::to_string(last);
}

uint64_t SpreadRange::CountIn(const RunSummary::Spread& counts) const {
  uint64_t sum = 0;
  for (auto it = counts.lower_bound(first); it != counts.end() && it->first <= last; ++it) {
    sum += it->second;
  }
  return sum;
}

const std::vector<SpreadRange>& SpellDayRanges() {
  static const std::vector<SpreadRange> kRanges = {
      {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 7}, {8, 14}, {15, 30}, {31, 60}, {61, 90},
      {91, SpreadRange::kOpen}};
  return kRanges;
}

const std::vector<SpreadRange>& SpellEpisodeRanges() {
  static const std::vector<SpreadRange> kRanges = {
      {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 10}, {11, SpreadRange::kOpen}};
  return kRanges;
}

std::string SummaryText(const RunSummary& summary, double seconds, int jobs) {
  const RunSummary::Counts& total = summary.total();
  char figure[64];
  std::snprintf(figure, sizeof(figure), "%.2f s", seconds);
  std::string text = "tessel group: " + WithThousands(total.records) + " records in " + figure +
                     Rate(total.records, seconds) + ", " + std::to_string(jobs) +
                     (jobs == 1 ? " job\n" : " jobs\n");
  text += "  grouped " + WithThousands(total.grouped) + ", failed " + WithThousands(total.failed) +
          ", not a request " + WithThousands(summary.not_requests()) + "\n";
  for (const auto& [group, counts] : summary.methods()) {
    std::snprintf(figure, sizeof(figure), "  %-8s", group.c_str());
    text += figure + WithThousands(counts.records) + " records: " + WithThousands(counts.grouped) +
            " grouped, " + WithThousands(counts.failed) + " failed\n";
  }
  auto hrgs = Top(summary.hrgs());
  if (!hrgs.empty()) {
    text += "  most frequent HRGs:";
    for (const auto& [hrg, count] : hrgs) text += " " + hrg + " " + WithThousands(count) + ",";
    text.back() = '\n';
  }
  auto errors = Top(summary.errors());
  if (!errors.empty()) {
    text += "  most frequent errors:\n";
    for (const auto& [key, count] : errors) {
      auto [field, message] = RunSummary::SplitErrorKey(key);
      std::snprintf(figure, sizeof(figure), "    %10s  ", WithThousands(count).c_str());
      text += figure + field + ": " + message + "\n";
    }
  }
  return text;
}

std::string SummaryJson(const RunSummary& summary, double seconds, int jobs) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  auto text = [&writer](const std::string& value) {
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
  };
  writer.StartObject();
  writer.Key("Records");
  writer.Uint64(summary.total().records);
  writer.Key("Grouped");
  writer.Uint64(summary.total().grouped);
  writer.Key("Failed");
  writer.Uint64(summary.total().failed);
  writer.Key("NotRequests");
  writer.Uint64(summary.not_requests());
  writer.Key("Seconds");
  writer.Double(seconds);
  writer.Key("Jobs");
  writer.Int(jobs);
  writer.Key("Methods");
  writer.StartArray();
  for (const auto& [group, counts] : summary.methods()) {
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
  for (const auto& [hrg, count] : Top(summary.hrgs())) {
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
  for (const auto& [key, count] : Top(summary.errors())) {
    auto [field, message] = RunSummary::SplitErrorKey(key);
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
  // The spread of admitted spells, in ranges; only where answers reported it.
  auto spread = [&](const char* key, const char* unit, const RunSummary::Spread& counts,
                    const std::vector<SpreadRange>& ranges) {
    if (counts.empty()) return;
    writer.Key(key);
    writer.StartArray();
    for (const SpreadRange& range : ranges) {
      writer.StartObject();
      writer.Key(unit);
      text(range.Label());
      writer.Key("Spells");
      writer.Uint64(range.CountIn(counts));
      writer.EndObject();
    }
    writer.EndArray();
  };
  spread("SpellDurations", "Days", summary.spell_days(), SpellDayRanges());
  spread("EpisodeCounts", "Episodes", summary.spell_episodes(), SpellEpisodeRanges());
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace tessel::tools
