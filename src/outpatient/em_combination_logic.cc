#include "outpatient/em_combination_logic.h"

#include <cstddef>

#include "refdata/clause_scan.h"
#include "refdata/trigger_selector.h"

namespace tessel {

namespace {

constexpr std::string_view kInvestigationMark = "I ";
constexpr std::string_view kTreatmentMark = "+T ";
constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

void AssignPairKey(std::string_view investigation, std::string_view treatment,
                   std::string* key) {
  key->assign(kInvestigationMark).append(investigation).append(kTreatmentMark).append(treatment);
}

// The items Run writes, directly or through rule evaluation creating the gate items it reads.
// A rule that reads one of them can hold for a pair before a better pair is found and fail
// after, so its answer depends on the order in which pairs are tried.
bool ReadsWhatRunWrites(const Rule* rule) {
  if (!rule) return false;
  for (const RuleClause& clause : rule->clauses) {
    const std::string& item = clause.data_item;
    if (item == "HRG" || item == "PINV" || item == "PTRE" || item == kGateTriggerFieldItem ||
        item == kGateTriggerPosItem || item == kDgvpItem) {
      return true;
    }
  }
  return false;
}

// True when trying pairs in any order gives the pair-by-pair answer: no rule reads what Run
// writes, and no entry has an empty HRG (which would replace any HRG and be replaced by any,
// so that the last such pair in loop order would matter).
bool AnyOrderGivesTheSameAnswer(const TriggerCodeTable& table) {
  for (const auto& code_groups : table) {
    for (const TriggerGroup& group : code_groups.second) {
      if (ReadsWhatRunWrites(group.rule)) return false;
      for (const TriggerEntry& entry : group.entries) {
        if (entry.hrg.empty() || ReadsWhatRunWrites(entry.rule)) return false;
      }
    }
  }
  return true;
}

// The first place of each code in a request list: a plain scan for a short list, a map built
// once for a long one.
class FirstPlaces {
 public:
  explicit FirstPlaces(const StringList& codes) : codes_(codes) {
    if (codes.size() <= kScanLimit) return;
    places_.reserve(codes.size());
    // emplace keeps the first place of a repeated code.
    for (std::size_t i = 0; i < codes.size(); ++i) places_.emplace(codes[i], i);
  }

  // The index of the first element equal to `code`; kNowhere when there is none.
  std::size_t Find(std::string_view code) const {
    if (codes_.size() <= kScanLimit) {
      for (std::size_t i = 0; i < codes_.size(); ++i) {
        if (codes_[i] == code) return i;
      }
      return kNowhere;
    }
    auto found = places_.find(code);
    return found == places_.end() ? kNowhere : found->second;
  }

 private:
  static constexpr std::size_t kScanLimit = 16;
  const StringList& codes_;
  // In the request arena, so that even a long attendance takes nothing from the heap.
  boost::unordered_flat_map<std::string_view, std::size_t, StringHash, StringEqual,
                            ArenaAllocator<std::pair<const std::string_view, std::size_t>>>
      places_;
};

}  // namespace

bool EmCombinationLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                                 std::string* error) {
  Reset();
  const StepBinder bind(data, "EmCombinationLogic", error);
  if (!bind.Attributes(attributes, /*must_be_built=*/false) ||
      !bind.Trigger("EM", "Combination", attributes, &pairs_)) {
    return false;
  }
  walks_index_ = AnyOrderGivesTheSameAnswer(*pairs_.table());
  if (walks_index_) IndexPairs();
  return true;
}

void EmCombinationLogic::IndexPairs() {
  for (const auto& [key, groups] : *pairs_.table()) {
    const std::string_view code = key;
    if (code.compare(0, kInvestigationMark.size(), kInvestigationMark) != 0) continue;
    // A code may itself hold "+T ", so a key can be the pair of more than one split; it is
    // filed under every one, as each of those pairs forms it.
    for (std::size_t mark = code.find(kTreatmentMark, kInvestigationMark.size());
         mark != std::string_view::npos; mark = code.find(kTreatmentMark, mark + 1)) {
      const std::string_view investigation =
          code.substr(kInvestigationMark.size(), mark - kInvestigationMark.size());
      pairs_by_investigation_[investigation].push_back(
          PairEntry{code.substr(mark + kTreatmentMark.size()), &groups});
    }
  }
}

std::string EmCombinationLogic::PairKey(std::string_view investigation,
                                        std::string_view treatment) {
  std::string key;
  AssignPairKey(investigation, treatment, &key);
  return key;
}

bool EmCombinationLogic::Run(DataRecord& episode) const {
  TracedStep traced(episode, "EmCombinationLogic");
  if (!IsPrepared()) return traced.Done(false);
  if (walks_index_) {
    RunByIndex(episode);
  } else {
    RunPairByPair(episode);
  }
  return traced.Done(true);
}

void EmCombinationLogic::RunByIndex(DataRecord& episode) const {
  const Text& hrg = episode.Item(item::HRG);
  const StringList& investigations = episode.List(item::Invest);
  const StringList& treatments = episode.List(item::Treat);
  if (investigations.empty() || treatments.empty()) return;
  const FirstPlaces investigation_places(investigations);
  const FirstPlaces treatment_places(treatments);

  // The pair-by-pair loop keeps the lowest HRG and, of equal ones, the first pair in its
  // order; a pair repeated further on in either list never comes first, so only first
  // places are tried.
  const std::string* best = nullptr;
  std::size_t best_investigation = 0;
  std::size_t best_treatment = 0;
  for (std::size_t i = 0; i < investigations.size(); ++i) {
    auto found = pairs_by_investigation_.find(investigations[i]);
    if (found == pairs_by_investigation_.end()) continue;
    if (investigation_places.Find(investigations[i]) != i) continue;
    for (const PairEntry& pair : found->second) {
      const std::size_t j = treatment_places.Find(pair.treatment);
      if (j == kNowhere) continue;
      TriggerMatch match = pairs_.SelectFrom(*pair.groups, episode, /*dgvp_mode=*/false);
      if (!match) continue;
      const std::string& candidate = match.entry->hrg;
      if (best && !(candidate < *best)) {
        // Investigations are tried in order, so an equal HRG wins only by an earlier treatment
        // of the same investigation.
        if (candidate != *best || i != best_investigation || j > best_treatment) continue;
      }
      best = &candidate;
      best_investigation = i;
      best_treatment = j;
    }
  }
  // An HRG the request brought counts as current: only a strictly earlier one replaces it.
  if (!best || (!hrg.empty() && !(*best < hrg))) return;
  episode.SetItem(item::HRG, *best);
  episode.SetItem(item::PINV, investigations[best_investigation]);
  episode.SetItem(item::PTRE, treatments[best_treatment]);
}

void EmCombinationLogic::RunPairByPair(DataRecord& episode) const {
  const Text& hrg = episode.Item(item::HRG);
  const StringList& investigations = episode.List(item::Invest);
  const StringList& treatments = episode.List(item::Treat);
  std::string key;  // reused: a long attendance forms every pairing of its two lists
  for (const Text& investigation : investigations) {
    for (const Text& treatment : treatments) {
      AssignPairKey(investigation, treatment, &key);
      TriggerMatch match = pairs_.Select(key, episode);
      if (!match) continue;
      // Only a strictly earlier HRG replaces the current one, so of equal HRGs the first pair
      // in loop order is the one recorded; an HRG the request brought counts as current.
      const std::string& candidate = match.entry->hrg;
      if (hrg.empty() || candidate < hrg) {
        episode.SetItem(item::HRG, candidate);
        episode.SetItem(item::PINV, investigation);
        episode.SetItem(item::PTRE, treatment);
      }
    }
  }
}

}  // namespace tessel
