#include "tabular/answer_tables.h"

#include <algorithm>

#include "tabular/text_cells.h"

namespace tessel::tabular {

namespace {

constexpr const char* kUnbundled = "UnbundledHRG";

std::string_view StringMember(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return {};
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return {};
  return std::string_view(it->value.GetString(), it->value.GetStringLength());
}

std::string_view View(const rapidjson::Value& value) {
  return value.IsString() ? std::string_view(value.GetString(), value.GetStringLength())
                          : std::string_view();
}

}  // namespace

void AnswerDigest::Clear() {
  has_success = success = has_spell_hrg = false;
  spell_hrg = spell_days = spell_episodes = {};
  episode_hrgs.clear();
  errors.clear();
}

const char* const AnswerTables::kFileNames[5] = {"episodes.csv", "spells.csv", "unbundled.csv",
                                                 "lists.csv", "errors.csv"};

AnswerTables::AnswerTables(const MethodFields& fields, const TabularOptions& options,
                           char delimiter, std::vector<std::string> input_names)
    : options_(options),
      delimiter_(delimiter),
      input_names_(std::move(input_names)),
      pool_block_(new char[kPoolBytes]),
      pool_(std::make_unique<rapidjson::MemoryPoolAllocator<>>(pool_block_.get(), kPoolBytes)),
      answer_(std::make_unique<rapidjson::Document>(pool_.get())) {
  for (const FieldInfo& field : fields.spell_outputs) {
    (field.is_list ? spell_lists_ : spell_singles_).push_back(field.name);
  }
  for (const FieldInfo& field : fields.episode_outputs) {
    (field.is_list ? episode_lists_ : episode_singles_).push_back(field.name);
  }
  // The slots point at the names held above, which never change again; the answers write the
  // outputs in the schema's order.
  auto slots = [](const std::vector<FieldInfo>& outputs, const std::vector<std::string>& singles,
                  const std::vector<std::string>& lists, Slots* out) {
    std::size_t single = 0, list = 0;
    for (const FieldInfo& field : outputs) {
      std::string_view name = field.is_list ? lists[list] : singles[single];
      int slot = field.is_list ? -1 - static_cast<int>(list++) : static_cast<int>(single++);
      out->index.emplace(name, out->order.size());
      out->order.emplace_back(name, slot);
    }
  };
  slots(fields.spell_outputs, spell_singles_, spell_lists_, &spell_slots_);
  slots(fields.episode_outputs, episode_singles_, episode_lists_, &episode_slots_);
  auto single = [](const Slots& names, const char* name) {
    auto it = names.index.find(name);
    if (it == names.index.end()) return -1;
    int slot = names.order[it->second].second;
    return slot >= 0 ? slot : -1;
  };
  spell_days_slot_ = single(spell_slots_, "EpiDur");
  spell_episodes_slot_ = single(spell_slots_, "EpiCount");
  spell_.singles.resize(spell_singles_.size());
  spell_.lists.resize(spell_lists_.size());
  episode_.singles.resize(episode_singles_.size());
  episode_.lists.resize(episode_lists_.size());
}

void AnswerTables::Cell(std::string* out, std::string_view text) const {
  AppendCsvField(out, text, delimiter_);
  out->push_back(delimiter_);
}

void AnswerTables::EndRow(std::string* out) const { out->back() = '\n'; }

void AnswerTables::Headers(TableText* out) const {
  if (!options_.spell_key.empty()) Cell(&out->episodes, options_.spell_key);
  if (!options_.episode_order.empty()) Cell(&out->episodes, options_.episode_order);
  for (const std::string& name : options_.keep) Cell(&out->episodes, name);
  for (const char* name : {"Spell", "Episode", "Success"}) Cell(&out->episodes, name);
  for (const std::string& name : episode_singles_) Cell(&out->episodes, name);
  EndRow(&out->episodes);
  if (has_spells()) {
    for (const char* name : {"Spell", "Success", "Episodes"}) Cell(&out->spells, name);
    for (const std::string& name : spell_singles_) Cell(&out->spells, name);
    EndRow(&out->spells);
  }
  for (const char* name : {"Spell", "Episode", "HRG"}) Cell(&out->unbundled, name);
  EndRow(&out->unbundled);
  for (const char* name : {"Spell", "Episode", "Field", "Position", "Value"}) {
    Cell(&out->lists, name);
  }
  EndRow(&out->lists);
  for (const char* name :
       {"File", "Line", "Spell", "Episode", "Field", "Message", "Value", "Index", "Section"}) {
    Cell(&out->errors, name);
  }
  EndRow(&out->errors);
}

bool AnswerTables::Slots::Find(std::string_view name, std::size_t* next, int* slot) const {
  std::size_t at = *next;
  if (at >= order.size() || order[at].first != name) {
    auto it = index.find(name);
    if (it == index.end()) return false;
    at = it->second;
  }
  *slot = order[at].second;
  *next = at + 1;
  return true;
}

void AnswerTables::ReadMembers(const rapidjson::Value& object, const Slots& slots,
                               Members* members) {
  members->has_success = members->success = false;
  members->errors = members->episodes = nullptr;
  std::fill(members->singles.begin(), members->singles.end(), std::string_view());
  std::fill(members->lists.begin(), members->lists.end(), nullptr);
  if (!object.IsObject()) return;
  // One pass over the members; the answer writes each output at most once per name that
  // matters, and a later one of the same name wins, as a reader of the JSON would have it.
  std::size_t next = 0;
  for (const auto& member : object.GetObject()) {
    std::string_view name(member.name.GetString(), member.name.GetStringLength());
    if (name == "Success") {
      members->has_success = member.value.IsBool();
      members->success = members->has_success && member.value.GetBool();
    } else if (name == "Errors") {
      members->errors = member.value.IsArray() ? &member.value : nullptr;
    } else if (name == "Episodes") {
      members->episodes = member.value.IsArray() ? &member.value : nullptr;
    } else {
      int slot = 0;
      if (!slots.Find(name, &next, &slot)) continue;
      if (slot >= 0) {
        members->singles[static_cast<std::size_t>(slot)] = View(member.value);
      } else if (member.value.IsArray()) {
        members->lists[static_cast<std::size_t>(-1 - slot)] = &member.value;
      }
    }
  }
}

void AnswerTables::AddErrors(const rapidjson::Value* errors, const SpellUnit& unit,
                             const UnitRow& row, std::string_view episode, TableText* out) {
  if (!errors) return;
  for (const rapidjson::Value& error : errors->GetArray()) {
    std::string& text = out->errors;
    Cell(&text, input_names_[row.input]);
    Cell(&text, std::to_string(row.line));
    Cell(&text, unit.spell_id);
    Cell(&text, episode);
    for (const char* name : {"Field", "Message", "Value", "Index", "Section"}) {
      Cell(&text, StringMember(error, name));
    }
    EndRow(&text);
    digest_.errors.emplace_back(StringMember(error, "Field"), StringMember(error, "Message"));
  }
}

void AnswerTables::AddLists(const Members& members, const std::vector<std::string>& names,
                            const std::string& spell, std::string_view episode,
                            TableText* out) const {
  for (std::size_t n = 0; n < names.size(); ++n) {
    const rapidjson::Value* list = members.lists[n];
    if (!list) continue;
    const bool unbundled = names[n] == kUnbundled;
    std::size_t position = 0;
    for (const rapidjson::Value& element : list->GetArray()) {
      ++position;
      if (unbundled) {
        Cell(&out->unbundled, spell);
        Cell(&out->unbundled, episode);
        Cell(&out->unbundled, View(element));
        EndRow(&out->unbundled);
      } else {
        Cell(&out->lists, spell);
        Cell(&out->lists, episode);
        Cell(&out->lists, names[n]);
        Cell(&out->lists, std::to_string(position));
        Cell(&out->lists, View(element));
        EndRow(&out->lists);
      }
    }
  }
}

void AnswerTables::Add(const SpellUnit& unit, std::string_view answer, TableText* out) {
  static const rapidjson::Value kNone;
  digest_.Clear();
  const rapidjson::Value* root = &kNone;
  if (!unit.request.empty()) {
    answer_->SetNull();
    pool_->Clear();
    text_.assign(answer);
    answer_->ParseInsitu(text_.data());
    if (!answer_->HasParseError() && answer_->IsObject()) root = answer_.get();
  }
  ReadMembers(*root, spell_slots_, &spell_);
  digest_.has_success = spell_.has_success;
  digest_.success = spell_.success;
  if (root->IsObject()) {
    auto hrg = root->FindMember("HRG");
    if (hrg != root->MemberEnd() && hrg->value.IsString()) {
      digest_.has_spell_hrg = true;
      digest_.spell_hrg = View(hrg->value);
    }
  }
  if (spell_days_slot_ >= 0) digest_.spell_days = spell_.singles[spell_days_slot_];
  if (spell_episodes_slot_ >= 0) digest_.spell_episodes = spell_.singles[spell_episodes_slot_];

  // The spell: its row, its errors (credited to its first row in the file) and its lists.
  if (!unit.request.empty()) {
    if (has_spells()) {
      Cell(&out->spells, unit.spell_id);
      Cell(&out->spells, spell_.success ? "true" : "false");
      Cell(&out->spells, std::to_string(unit.episode_ids.size()));
      for (std::string_view value : spell_.singles) Cell(&out->spells, value);
      EndRow(&out->spells);
    }
    const UnitRow& first =
        unit.rows[*std::min_element(unit.episode_rows.begin(), unit.episode_rows.end())];
    AddErrors(spell_.errors, unit, first, "", out);
    AddLists(spell_, spell_lists_, unit.spell_id, "", out);
  }

  // Every row, in input order.
  const rapidjson::Value* episodes = spell_.episodes;
  for (const UnitRow& row : unit.rows) {
    std::string& text = out->episodes;
    text += row.prefix;
    // A row that is not grouped belongs to no spell, even where it stands inside one.
    if (!row.error.empty()) {
      Cell(&text, "");
      Cell(&text, "");
      Cell(&text, "false");
      for (std::size_t i = 0; i < episode_singles_.size(); ++i) text.push_back(delimiter_);
      EndRow(&text);
      std::string& errors = out->errors;
      Cell(&errors, input_names_[row.input]);
      Cell(&errors, std::to_string(row.line));
      Cell(&errors, "");
      Cell(&errors, "");
      Cell(&errors, "ROW");
      Cell(&errors, row.error);
      for (int i = 0; i < 3; ++i) errors.push_back(delimiter_);
      EndRow(&errors);
      continue;
    }
    const std::string& id = unit.episode_ids[static_cast<std::size_t>(row.episode)];
    const bool answered = episodes && static_cast<rapidjson::SizeType>(row.episode) <
                                          episodes->Size();
    ReadMembers(answered ? (*episodes)[static_cast<rapidjson::SizeType>(row.episode)] : kNone,
                episode_slots_, &episode_);
    Cell(&text, unit.spell_id);
    Cell(&text, id);
    Cell(&text, episode_.success ? "true" : "false");
    for (std::string_view value : episode_.singles) Cell(&text, value);
    EndRow(&text);
    AddErrors(episode_.errors, unit, row, id, out);
    AddLists(episode_, episode_lists_, unit.spell_id, id, out);
  }
  // The episodes' HRGs in the answer's order, as the summary counts them.
  if (episodes) {
    for (const rapidjson::Value& episode : episodes->GetArray()) {
      if (!episode.IsObject()) continue;
      auto hrg = episode.FindMember("HRG");
      if (hrg != episode.MemberEnd() && hrg->value.IsString()) {
        digest_.episode_hrgs.push_back(View(hrg->value));
      }
    }
  }
}

}  // namespace tessel::tabular
