// What one run of `tessel group` counted: records read, grouped with success, failed, and not
// understood (answered "{}"); the same by grouping method (the request's "Group"); and how often
// each HRG and each error was reported. Each worker counts its own share and sends it encoded at
// the end; the parent merges the shares, so the totals do not depend on how the work was split.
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

  // Counts one answered line. An answer without a "Success" (the "{}" of a line that is not a
  // request) counts as not understood and under no method. HRGs: the spell's "HRG" when the
  // answer has one (admitted patient care), otherwise each episode's "HRG".
  void Add(std::string_view request, std::string_view answer);

  void Merge(const RunSummary& other);

  // A compact binary form for sending a worker's share to the parent, and its reader; Decode
  // returns false (and leaves this summary as it was) on data that is not such a form.
  std::string Encode() const;
  bool Decode(std::string_view data);

  uint64_t records() const { return total_.records; }
  const Counts& total() const { return total_; }
  uint64_t not_requests() const { return not_requests_; }

  // For people: a few lines, for stderr.
  std::string Text(double seconds, int jobs) const;
  // For programs: one JSON object, keys in a fixed order.
  std::string Json(double seconds, int jobs) const;

 private:
  using Tally = std::unordered_map<std::string, uint64_t>;

  static void Count(Tally* tally, const std::string& key, uint64_t by);
  static std::vector<std::pair<std::string, uint64_t>> Top(const Tally& tally);
  // The key of an error in errors_: the field's length, the field, then the message.
  static void ErrorKey(const std::string& field, const std::string& message, std::string* key);
  static std::pair<std::string, std::string> SplitErrorKey(const std::string& key);

  Counts total_;
  uint64_t not_requests_ = 0;
  std::map<std::string, Counts> methods_;
  Tally hrgs_;
  Tally errors_;

  // Scratch space reused by Add, so that counting an answer rarely allocates.
  AnswerFacts facts_;
  std::string group_;
  std::string key_;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_RUN_SUMMARY_H_
