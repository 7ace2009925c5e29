// What one run of `tessel group` counted: records read, grouped with success, failed, and not
// understood (answered "{}"); the same by grouping method (the request's "Group"); and how often
// each HRG and each error was reported. Each worker counts its own share and sends it encoded at
// the end (summary_codec.h); the parent merges the shares, so the totals do not depend on how
// the work was split. The reports for people and programs are in summary_report.h.
// Not thread-safe.
#ifndef TESSEL_TOOLS_RUN_SUMMARY_H_
#define TESSEL_TOOLS_RUN_SUMMARY_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "answer_scan.h"
#include "compact_scan.h"
#include "recent_counts.h"

namespace tessel::tools {

class RunSummary {
 public:
  // Distinct values kept per tally; the "Group" of a request is free text, so a file of
  // nonsense must not make the tally grow without end. Further values count as kOtherKey.
  static constexpr std::size_t kMaxKeys = 20000;
  static constexpr const char* kOtherKey = "(other)";
  // The method of an answered request without a string "Group".
  static constexpr const char* kNoGroupKey = "(none)";
  // How many of the most frequent HRGs and errors the summary shows.
  static constexpr std::size_t kTopCount = 10;

  struct Counts {
    uint64_t records = 0;
    uint64_t grouped = 0;  // "Success": true
    uint64_t failed = 0;   // "Success": false
  };
  // Counts by key; HRGs by code, errors by ErrorKey(field, message).
  using Tally = std::unordered_map<std::string, uint64_t>;
  // Spells by a whole number (days, episodes); larger numbers count as kSpreadCap.
  using Spread = std::map<uint64_t, uint64_t>;
  static constexpr uint64_t kSpreadCap = 1000;

  // Counts one answered line. An answer without a "Success" (the "{}" of a line that is not a
  // request) counts as not understood and under no method. HRGs: the spell's "HRG" when the
  // answer has one (admitted patient care), otherwise each episode's "HRG".
  void Add(std::string_view request, std::string_view answer);
  // The same for an answer already read by the caller, of a request whose "Group" was `group`.
  void AddFacts(const std::string& group, const AnswerFacts& facts) { AddFactsOf(group, facts); }
  // The same for any facts with AnswerFacts' members, whose texts may be views (of an answer
  // already read elsewhere, rather than copied into an AnswerFacts first).
  template <typename Facts>
  void AddFactsOf(const std::string& group, const Facts& facts);

  void Merge(const RunSummary& other);

  // Counts already made elsewhere (another summary, a decoded share), under the same bounds
  // as Add.
  void AddTotals(const Counts& counts, uint64_t not_requests);
  void AddMethod(const std::string& group, const Counts& counts);
  void AddHrg(const std::string& hrg, uint64_t count) { Count(&hrgs_, hrg, count); }
  void AddError(const std::string& key, uint64_t count) { Count(&errors_, key, count); }
  void AddSpellDays(uint64_t days, uint64_t count) { Spell(&spell_days_, days, count); }
  void AddSpellEpisodes(uint64_t episodes, uint64_t count) {
    Spell(&spell_episodes_, episodes, count);
  }

  uint64_t records() const { return total_.records; }
  const Counts& total() const { return total_; }
  uint64_t not_requests() const { return not_requests_; }
  // By the request's "Group", in name order.
  const std::map<std::string, Counts>& methods() const { return methods_; }
  const Tally& hrgs() const { return hrgs_; }
  const Tally& errors() const { return errors_; }
  // Admitted spells by their length in days and by their number of episodes, from the
  // answers that report them.
  const Spread& spell_days() const { return spell_days_; }
  const Spread& spell_episodes() const { return spell_episodes_; }

  // The key of an error in errors(): the field's length, the field, then the message; and
  // the field and message back from such a key (the "(other)" bucket gives itself and "").
  static void ErrorKey(const std::string& field, const std::string& message, std::string* key);
  static std::pair<std::string, std::string> SplitErrorKey(const std::string& key);

 private:
  static void Count(Tally* tally, const std::string& key, uint64_t by) { CountAt(tally, key, by); }
  // The same, giving where the key's count is kept, or null when it went to kOtherKey.
  static uint64_t* CountAt(Tally* tally, const std::string& key, uint64_t by);
  // The counts of the method `group`, those of the last method counted when it is the same:
  // most runs are of one method.
  Counts& MethodCounts(const std::string& group);
  // Counts one HRG, and one error, of an answer.
  void CountHrg(std::string_view hrg);
  void CountError(std::string_view field, std::string_view message);
  static void Spell(Spread* spread, uint64_t value, uint64_t by) {
    (*spread)[value < kSpreadCap ? value : kSpreadCap] += by;
  }
  // The method counted last and where its counts are kept in methods_, whose entries never
  // move or leave; a copy starts with none, since what it holds points into one summary.
  struct LastMethod {
    LastMethod() = default;
    LastMethod(const LastMethod&) {}
    LastMethod& operator=(const LastMethod&) {
      counts = nullptr;
      return *this;
    }
    std::string group;
    Counts* counts = nullptr;
  };

  // Counts an answer read into `facts`, of `request`.
  template <typename Facts>
  void CountAnswer(std::string_view request, const Facts& facts);
  // The request's "Group" in `group_`, or kNoGroupKey for a request without one.
  void ReadGroup(std::string_view request);
  // A whole number of the answer, or false for a text that is not one.
  static bool WholeNumber(std::string_view text, uint64_t* value);
  static void MakeErrorKey(std::string_view field, std::string_view message, std::string* key) {
    uint32_t length = static_cast<uint32_t>(field.size());
    key->assign(reinterpret_cast<const char*>(&length), sizeof(length));
    key->append(field);
    key->append(message);
  }

  Counts total_;
  uint64_t not_requests_ = 0;
  std::map<std::string, Counts> methods_;
  Tally hrgs_;
  Tally errors_;
  Spread spell_days_;
  Spread spell_episodes_;

  // Scratch space reused by Add, so that counting an answer rarely allocates.
  AnswerFactViews views_;
  AnswerFacts facts_;
  std::string group_;
  std::string key_;
  std::string scratch_;
  RecentCounts recent_hrgs_;
  RecentCounts recent_errors_;
  LastMethod last_method_;
};

template <typename Facts>
void RunSummary::AddFactsOf(const std::string& group, const Facts& facts) {
  ++total_.records;
  if (!facts.has_success) {
    ++not_requests_;
    return;
  }
  (facts.success ? total_.grouped : total_.failed) += 1;

  Counts& method = MethodCounts(group);
  ++method.records;
  (facts.success ? method.grouped : method.failed) += 1;

  if (facts.has_spell_hrg) {
    CountHrg(facts.spell_hrg);
  } else {
    for (const auto& hrg : facts.episode_hrgs) CountHrg(hrg);
  }
  for (const auto& [field, message] : facts.errors) CountError(field, message);
  uint64_t number = 0;
  if (WholeNumber(facts.spell_days, &number)) AddSpellDays(number, 1);
  if (WholeNumber(facts.spell_episodes, &number)) AddSpellEpisodes(number, 1);
}

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_RUN_SUMMARY_H_
