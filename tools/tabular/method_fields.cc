#include "tabular/method_fields.h"

#include <rapidjson/document.h>

namespace tessel::tabular {

namespace {

using Value = rapidjson::Value;

bool IsTrue(const Value& field, const char* name) {
  auto it = field.FindMember(name);
  return it != field.MemberEnd() && it->value.IsString() &&
         std::string_view(it->value.GetString()) == "true";
}

// The fields of one of the mode's lists, leaving out those every method has (the Id and the
// errors), which the tables write in their own columns.
std::vector<FieldInfo> ReadFieldList(const Value& mode, const char* list) {
  std::vector<FieldInfo> fields;
  auto it = mode.FindMember(list);
  if (it == mode.MemberEnd() || !it->value.IsArray()) return fields;
  for (const Value& field : it->value.GetArray()) {
    if (!field.IsObject() || !field.HasMember("Name") || !field["Name"].IsString()) continue;
    FieldInfo info;
    info.name = field["Name"].GetString();
    if (info.name == "Id" || info.name == "Errors") continue;
    info.is_list = field.HasMember("Type") && field["Type"].IsString() &&
                   std::string_view(field["Type"].GetString()) == "stringarray";
    info.required = IsTrue(field, "required");
    fields.push_back(std::move(info));
  }
  return fields;
}

}  // namespace

bool ReadMethodFields(std::string_view schema, const std::string& method, MethodFields* fields,
                      std::string* error) {
  rapidjson::Document document;
  document.Parse(schema.data(), schema.size());
  if (document.HasParseError() || !document.IsObject() || !document.HasMember("SpellEpisode") ||
      !document["SpellEpisode"].IsObject() || !document["SpellEpisode"].HasMember("Modes") ||
      !document["SpellEpisode"]["Modes"].IsArray()) {
    *error = "the plug-in's schema cannot be read";
    return false;
  }
  std::string names;
  for (const Value& mode : document["SpellEpisode"]["Modes"].GetArray()) {
    if (!mode.IsObject() || !mode.HasMember("Name") || !mode["Name"].IsString()) continue;
    std::string name = mode["Name"].GetString();
    if (name != method) {
      names += (names.empty() ? "" : ", ") + name;
      continue;
    }
    MethodFields read;
    read.name = name;
    if (mode.HasMember("MaxEpisodes") && mode["MaxEpisodes"].IsInt()) {
      read.max_episodes = mode["MaxEpisodes"].GetInt();
    }
    if (mode.HasMember("HideSpellOutput") && mode["HideSpellOutput"].IsBool()) {
      read.hide_spell_output = mode["HideSpellOutput"].GetBool();
    }
    read.inputs = ReadFieldList(mode, "InputEpisodeFields");
    // A method may read data items that its schema lists for other methods only (outpatient
    // unbundling counts the rehabilitation days, for one), so a column named as any method's
    // input goes to the plug-in too; the method's own fields come first.
    for (const Value& other : document["SpellEpisode"]["Modes"].GetArray()) {
      if (!other.IsObject() || &other == &mode) continue;
      for (FieldInfo& field : ReadFieldList(other, "InputEpisodeFields")) {
        bool known = false;
        for (const FieldInfo& have : read.inputs) known = known || have.name == field.name;
        if (known) continue;
        field.required = false;
        read.inputs.push_back(std::move(field));
      }
    }
    read.spell_outputs = ReadFieldList(mode, "OutputSpellFields");
    read.episode_outputs = ReadFieldList(mode, "OutputEpisodeFields");
    *fields = std::move(read);
    return true;
  }
  *error = "the plug-in has no grouping method " + method + " (it has " + names + ")";
  return false;
}

}  // namespace tessel::tabular
