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

const char* SuccessText(const rapidjson::Value& object) {
  if (!object.IsObject()) return "false";
  auto it = object.FindMember("Success");
  return it != object.MemberEnd() && it->value.IsBool() && it->value.GetBool() ? "true"
                                                                               : "false";
}

}  // namespace

const char* const AnswerTables::kFileNames[5] = {"episodes.csv", "spells.csv", "unbundled.csv",
                                                 "lists.csv", "errors.csv"};

AnswerTables::AnswerTables(const MethodFields& fields, const TabularOptions& options,
                           char delimiter, std::vector<std::string> input_names)
    : fields_(fields),
      options_(options),
      delimiter_(delimiter),
      input_names_(std::move(input_names)) {
  for (const FieldInfo& field : fields.spell_outputs) {
    (field.is_list ? spell_lists_ : spell_singles_).push_back(field.name);
  }
  for (const FieldInfo& field : fields.episode_outputs) {
    (field.is_list ? episode_lists_ : episode_singles_).push_back(field.name);
  }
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

void AnswerTables::AddErrors(const rapidjson::Value& errors, const SpellUnit& unit,
                             const UnitRow& row, std::string_view episode,
                             TableText* out) const {
  if (!errors.IsArray()) return;
  for (const rapidjson::Value& error : errors.GetArray()) {
    std::string& text = out->errors;
    Cell(&text, input_names_[row.input]);
    Cell(&text, std::to_string(row.line));
    Cell(&text, unit.spell_id);
    Cell(&text, episode);
    for (const char* name : {"Field", "Message", "Value", "Index", "Section"}) {
      Cell(&text, StringMember(error, name));
    }
    EndRow(&text);
  }
}

void AnswerTables::AddLists(const rapidjson::Value& record, const std::vector<std::string>& names,
                            const std::string& spell, std::string_view episode,
                            TableText* out) const {
  for (const std::string& name : names) {
    auto it = record.FindMember(name.c_str());
    if (it == record.MemberEnd() || !it->value.IsArray()) continue;
    std::size_t position = 0;
    for (const rapidjson::Value& element : it->value.GetArray()) {
      ++position;
      std::string_view value =
          element.IsString() ? std::string_view(element.GetString(), element.GetStringLength())
                             : std::string_view();
      if (name == kUnbundled) {
        Cell(&out->unbundled, spell);
        Cell(&out->unbundled, episode);
        Cell(&out->unbundled, value);
        EndRow(&out->unbundled);
      } else {
        Cell(&out->lists, spell);
        Cell(&out->lists, episode);
        Cell(&out->lists, name);
        Cell(&out->lists, std::to_string(position));
        Cell(&out->lists, value);
        EndRow(&out->lists);
      }
    }
  }
}

void AnswerTables::Add(const SpellUnit& unit, std::string_view answer, TableText* out) {
  static const rapidjson::Value kNone;
  const rapidjson::Value* root = &kNone;
  if (!unit.request.empty()) {
    text_.assign(answer);
    answer_.ParseInsitu(text_.data());
    if (!answer_.HasParseError() && answer_.IsObject()) root = &answer_;
  }
  const rapidjson::Value* episodes = nullptr;
  if (root->IsObject()) {
    auto it = root->FindMember("Episodes");
    if (it != root->MemberEnd() && it->value.IsArray()) episodes = &it->value;
  }
  auto episode_answer = [&](int index) -> const rapidjson::Value& {
    if (!episodes || index < 0 || static_cast<rapidjson::SizeType>(index) >= episodes->Size()) {
      return kNone;
    }
    return (*episodes)[static_cast<rapidjson::SizeType>(index)];
  };

  // The spell: its row, its errors (credited to its first row in the file) and its lists.
  if (!unit.request.empty()) {
    if (has_spells()) {
      Cell(&out->spells, unit.spell_id);
      Cell(&out->spells, SuccessText(*root));
      Cell(&out->spells, std::to_string(unit.episode_ids.size()));
      for (const std::string& name : spell_singles_) {
        Cell(&out->spells, StringMember(*root, name.c_str()));
      }
      EndRow(&out->spells);
    }
    const UnitRow& first =
        unit.rows[*std::min_element(unit.episode_rows.begin(), unit.episode_rows.end())];
    if (root->IsObject()) {
      auto it = root->FindMember("Errors");
      if (it != root->MemberEnd()) AddErrors(it->value, unit, first, "", out);
      AddLists(*root, spell_lists_, unit.spell_id, "", out);
    }
  }

  // Every row, in input order.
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
    const rapidjson::Value& episode = episode_answer(row.episode);
    Cell(&text, unit.spell_id);
    Cell(&text, id);
    Cell(&text, SuccessText(episode));
    for (const std::string& name : episode_singles_) {
      Cell(&text, StringMember(episode, name.c_str()));
    }
    EndRow(&text);
    if (episode.IsObject()) {
      auto it = episode.FindMember("Errors");
      if (it != episode.MemberEnd()) AddErrors(it->value, unit, row, id, out);
      AddLists(episode, episode_lists_, unit.spell_id, id, out);
    }
  }
}

}  // namespace tessel::tabular
