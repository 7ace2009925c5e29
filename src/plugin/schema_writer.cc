#include "plugin/schema_writer.h"

#include "method/field_attributes.h"
#include "plugin/method_order.h"
#include "record/field_kind_table.h"

namespace tessel {

namespace {

const char* TypeName(std::string_view name) {
  switch (LookupFieldKind(name)) {
    case FieldKind::kSingle:
      return "string";
    case FieldKind::kList:
      return "stringarray";
    case FieldKind::kUnknown:
      break;
  }
  return "default";
}

void WriteFieldStart(JsonWriter& writer, std::string_view name, std::string_view type) {
  writer.StartObject();
  WriteMember(writer, "Name", name);
  WriteMember(writer, "Type", type);
}

void WriteAttributes(JsonWriter& writer, std::string_view mode, std::string_view field) {
  const FieldHintList* attributes = LookupFieldAttributes(mode, field);
  if (!attributes) return;
  for (const FieldHintPair& pair : *attributes) WriteMember(writer, pair.first, pair.second);
}

void WriteInputEpisodeFields(JsonWriter& writer, const IModeProcessor& mode) {
  WriteKey(writer, "InputEpisodeFields");
  writer.StartArray();
  WriteFieldStart(writer, "Id", "string");
  WriteMember(writer, "required", "true");
  writer.EndObject();
  if (const FieldList* fields = mode.InputEpisodeFields()) {
    for (const std::string& name : *fields) {
      WriteFieldStart(writer, name, TypeName(name));
      WriteAttributes(writer, mode.Name(), name);
      writer.EndObject();
    }
  }
  writer.EndArray();
}

void WriteOutputFields(JsonWriter& writer, std::string_view key, const FieldList* fields) {
  WriteKey(writer, key);
  writer.StartArray();
  WriteFieldStart(writer, "Id", "string");
  writer.EndObject();
  WriteFieldStart(writer, "Errors", "errorarray");
  writer.EndObject();
  if (fields) {
    for (const std::string& name : *fields) {
      WriteFieldStart(writer, name, TypeName(name));
      writer.EndObject();
    }
  }
  writer.EndArray();
}

void WriteMode(JsonWriter& writer, const IModeProcessor& mode) {
  writer.StartObject();
  WriteMember(writer, "Name", mode.Name());
  WriteMember(writer, "Description", mode.Description());
  WriteKey(writer, "MaxEpisodes");
  writer.Int(mode.MaxEpisodes());
  WriteKey(writer, "HideSpellOutput");
  writer.Bool(mode.HideSpellOutput());

  WriteKey(writer, "InputSpellFields");
  writer.StartArray();
  WriteFieldStart(writer, "Id", "string");
  WriteAttributes(writer, mode.Name(), "Id");
  writer.EndObject();
  writer.EndArray();

  WriteInputEpisodeFields(writer, mode);
  WriteOutputFields(writer, "OutputSpellFields", mode.OutputSpellFields());
  WriteOutputFields(writer, "OutputEpisodeFields", mode.OutputEpisodeFields());
  writer.EndObject();
}

}  // namespace

void WriteSchema(JsonWriter& writer, const ModeLookup& lookup) {
  writer.StartObject();
  WriteKey(writer, "SchemaHeader");
  writer.StartObject();
  WriteMember(writer, "Format", "SpellEpisode");
  WriteMember(writer, "Version", "1.4");
  writer.EndObject();
  WriteKey(writer, "SpellEpisode");
  writer.StartObject();
  WriteKey(writer, "Modes");
  writer.StartArray();
  for (const char* name : kMethodOrder) {
    if (const IModeProcessor* mode = lookup(name)) WriteMode(writer, *mode);
  }
  writer.EndArray();
  writer.EndObject();
  writer.EndObject();
}

}  // namespace tessel
