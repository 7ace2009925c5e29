#include "apc/unbundled_logic.h"

#include "record/error_record.h"
#include "record/message_table.h"
#include "record/number_reading.h"

namespace tessel {

namespace {

constexpr std::string_view kFirstTableNames[] = {"Uassess", "UChem1", "UChem2", "UDrugs",
                                                 "URad"};
constexpr std::string_view kSecondTableNames[] = {"URadiot1", "URadiot2", "Urehab", "URenal"};
// Rehabilitation HRGs are counted in days; every other procedure table gives a plain HRG.
constexpr std::string_view kRehabTableName = "Urehab";
constexpr std::string_view kUngroupable = "UZ01Z";

}  // namespace

std::string DayCountedHrg(std::string_view hrg, const DataRecord& record,
                          std::string_view day_item) {
  const Text* days = record.FindItem(day_item);
  std::string text(hrg);
  text += '*';
  if (days && !days->empty() && *days != "0") {
    text += *days;
  } else {
    text += '1';
  }
  return text;
}

bool UnbundledLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                             const CodeDeleteLogic* code_delete, std::string* error) {
  Reset();
  const StepBinder bind(data, "UnbundledLogic", error);
  if (!bind.Attributes(attributes, /*must_be_built=*/false) ||
      !bind.Require(code_delete, "the code deletion step")) {
    return false;
  }
  std::array<ProcedureTable, kFirstTableCount> first_tables{};
  for (std::size_t i = 0; i < kFirstTableCount; ++i) {
    first_tables[i].name = kFirstTableNames[i];
    first_tables[i].table = bind.TriggerTable(kFirstTableNames[i], "OPCS");
    if (!first_tables[i].table) return false;
  }
  const TriggerCodeTable* specialty_table = nullptr;
  if (data.FindTriggerLogic("UNPCC")) {
    specialty_table = bind.TriggerTable("UNPCC", "TRETSPEF");
    if (!specialty_table) return false;
  }
  std::array<ProcedureTable, kSecondTableCount> second_tables{};
  for (std::size_t i = 0; i < kSecondTableCount; ++i) {
    second_tables[i].name = kSecondTableNames[i];
    second_tables[i].table = bind.TriggerTable(kSecondTableNames[i], "OPCS");
    if (!second_tables[i].table) return false;
  }
  std::array<const TriggerCodeTable*, kFirstTableCount + kSecondTableCount> tables{};
  for (std::size_t i = 0; i < kFirstTableCount; ++i) tables[i] = first_tables[i].table;
  for (std::size_t i = 0; i < kSecondTableCount; ++i) {
    tables[kFirstTableCount + i] = second_tables[i].table;
  }
  first_tables_ = first_tables;
  specialty_table_ = specialty_table;
  second_tables_ = second_tables;
  procedure_index_ = ProcedureIndex(tables);
  attributes_ = attributes;
  code_delete_ = code_delete;
  prepared_ = true;
  return true;
}

void UnbundledLogic::AppendFromProcedureTables(const ProcedureTable* tables,
                                               const GroupList* const* groups,
                                               std::size_t table_count, std::size_t position,
                                               StringList& procedures, DataRecord& episode,
                                               bool report_errors, bool* ok) const {
  // A copy: deletion below blanks the element itself.
  const Text code = procedures[position];
  if (code.empty()) return;  // blanked by an earlier match: nothing to find
  for (std::size_t t = 0; t < table_count; ++t) {
    TriggerMatch match = SelectTriggerFound(groups[t], code, episode, *attributes_, false);
    if (!match) continue;
    const TriggerEntry& entry = *match.entry;
    StringList& unbundled = episode.List(item::UnbundledHRG);
    if (entry.hrg == kUngroupable) {
      *ok = false;
      if (report_errors) {
        if (entry.error_code == "UZ05") {
          episode.AddError(
              ErrorRecord::MakeAt("Procedure", code, position, kMsgUZ05, kSectionEpisode));
        } else if (entry.error_code == "UZ06") {
          episode.AddError(
              ErrorRecord::MakeAt("Procedure", code, position, kMsgUZ06, kSectionEpisode));
        }
      }
      unbundled.push_back(entry.hrg);
    } else if (tables[t].name != kRehabTableName) {
      unbundled.push_back(entry.hrg);
    } else {
      unbundled.push_back(DayCountedHrg(entry.hrg, episode, "REHABILITATIONDAYS"));
    }
    // A combined code is kept as received, since deletion is about to blank it.
    if (code.find('+') != std::string::npos) episode.List(item::ProcedureOld).push_back(code);
    if (code_delete_->IsPrepared()) {
      code_delete_->DeleteAfterTriggerMatch(position, match, procedures);
    }
    return;
  }
}

void UnbundledLogic::AppendSpecialtyHrg(DataRecord& episode, bool* ok) const {
  TracedStep traced(episode, "UnbundledLogic.SpecialtyHrg");
  if (!specialty_table_) return;
  const Text specialty = episode.Item(item::TRETSPEF);
  TriggerMatch match = SelectTriggerFor(specialty_table_, specialty, episode, *attributes_, false);
  if (!match) return;
  episode.List(item::UnbundledHRG).push_back(match.entry->hrg);
  if (match.entry->hrg == kUngroupable) *ok = false;
}

void UnbundledLogic::Prefetch(const DataRecord& episode, TriggerPrefetch& prefetch) const {
  if (!procedure_index_.PrefetchPays()) return;
  const StringList* procedures = episode.FindList(item::Procedure);
  if (!procedures) return;
  for (const Text& code : *procedures) procedure_index_.Prefetch(code, prefetch);
}

bool UnbundledLogic::Run(DataRecord& episode) const {
  TracedStep traced(episode, "UnbundledLogic");
  if (!prepared_) return traced.Done(false);
  bool ok = true;
  StringList& procedures = episode.List(item::Procedure);
  episode.SetItem(item::GateTriggerField, "Procedure");
  // The specialty HRG follows the first procedure's own unbundled HRG, or stands alone when
  // the episode has no procedure at all.
  bool specialty_pending = true;
  for (std::size_t i = 0; i < procedures.size(); ++i) {
    if (procedures[i].empty()) continue;
    episode.SetItem(item::GateTriggerPos, DecimalText(static_cast<int64_t>(i)));
    // Found before the first tables run: a match there can blank the code, which the second
    // tables then pass over as before. A code that no table holds (most of them) finds nothing
    // in any; only a trace, which is told each table's miss, walks the tables for it.
    const ProcedureIndex::Groups* groups = procedure_index_.FindHeld(procedures[i]);
    if (!groups && TraceOf(episode)) groups = &ProcedureIndex::None();
    if (groups) {
      AppendFromProcedureTables(first_tables_.data(), groups->data(), first_tables_.size(), i,
                                procedures, episode, /*report_errors=*/true, &ok);
    }
    if (specialty_pending) {
      specialty_pending = false;
      AppendSpecialtyHrg(episode, &ok);
    }
    if (groups) {
      AppendFromProcedureTables(second_tables_.data(), groups->data() + kFirstTableCount,
                                second_tables_.size(), i, procedures, episode,
                                /*report_errors=*/false, &ok);
    }
  }
  if (specialty_pending) AppendSpecialtyHrg(episode, &ok);
  return traced.Done(ok);
}

}  // namespace tessel
