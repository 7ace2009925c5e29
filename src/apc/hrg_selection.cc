#include "apc/hrg_selection.h"

#include <string_view>

namespace tessel {

namespace {

bool BeginsWithU(std::string_view text) { return !text.empty() && text[0] == 'U'; }

struct Candidate {
  ItemId item;
  const char* flag;
};

// Precedence order: the first non-empty candidate wins.
constexpr Candidate kCandidates[] = {
    {item::TraumaHRG, "M"}, {item::BurnHRG, "B"}, {item::ProcHRG, "P"}, {item::ExceptHRG, "G"},
    {item::DiagHRG, "D"},
};

// A chapter U candidate means the step that proposed it found the record ungroupable, so it
// vetoes every other candidate, whatever its place in the order.
bool AnyChapterUCandidate(const DataRecord& record) {
  for (const Candidate& c : kCandidates) {
    if (BeginsWithU(record.ItemText(c.item))) return true;
  }
  return false;
}

}  // namespace

void MarkUngroupable(DataRecord& record) {
  record.SetItem(item::HRG, kUngroupableHRG);
  record.SetItem(item::GroupingMethodFlag, kUngroupableFlag);
}

bool IsUngroupable(const DataRecord& record) {
  const Text* hrg = record.FindItem(item::HRG);
  return hrg && *hrg == kUngroupableHRG;
}

void SelectHRG(DataRecord& record) {
  TracedStep traced(record, "SelectHRG");
  if (record.errors.empty() && !AnyChapterUCandidate(record)) {
    for (const Candidate& c : kCandidates) {
      std::string_view hrg = record.ItemText(c.item);
      if (hrg.empty()) continue;
      // The items map is node based, so `hrg` stays valid while "HRG" is inserted.
      record.SetItem(item::HRG, hrg);
      record.SetItem(item::GroupingMethodFlag, c.flag);
      break;
    }
  }
  const Text* hrg = record.FindItem(item::HRG);
  if (!hrg || hrg->empty()) MarkUngroupable(record);
}

}  // namespace tessel
