#include "plugin/response_writer.h"

#include <string_view>

#include "record/field_kind_table.h"
#include "record/message_table.h"

namespace tessel {

namespace {

// Writes one named item as its kind says: a string, an array of strings, or nothing when the
// record lacks it or the name is not a known data item.
void WriteNamedItem(JsonWriter& writer, const DataRecord& record, std::string_view name) {
  switch (LookupFieldKind(name)) {
    case FieldKind::kSingle:
      if (const std::string* text = record.FindItem(name)) WriteMember(writer, name, *text);
      return;
    case FieldKind::kList:
      if (const StringList* list = record.FindList(name)) {
        WriteKey(writer, name);
        writer.StartArray();
        for (const std::string& text : *list) WriteString(writer, text);
        writer.EndArray();
      }
      return;
    case FieldKind::kUnknown:
      return;
  }
}

void WriteNamedItems(JsonWriter& writer, const DataRecord& record, const StringList& names) {
  for (const std::string& name : names) WriteNamedItem(writer, record, name);
}

void WriteErrors(JsonWriter& writer, const DataRecord& record, int32_t own_section) {
  if (record.errors.empty()) return;
  WriteKey(writer, "Errors");
  writer.StartArray();
  for (const ErrorRecord& error : record.errors) {
    bool free_text = error.message == kMsgFreeText;
    writer.StartObject();
    WriteMember(writer, "Field", error.field);
    WriteMember(writer, "Message", free_text ? std::string_view(error.value)
                                             : std::string_view(MessageText(error.message)));
    WriteMember(writer, "Value", free_text ? std::string_view() : std::string_view(error.value));
    WriteMember(writer, "Index", free_text ? std::string_view() : std::string_view(error.index));
    std::string_view section = SectionName(error.section);
    if (!section.empty() && section != SectionName(own_section)) {
      WriteMember(writer, "Section", section);
    }
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace

void WriteResponseMembers(JsonWriter& writer, const GroupingRequest& request,
                          const ParsedRequest& parsed, const ResponseOutputs& outputs) {
  WriteKey(writer, "Success");
  writer.Bool(request.spell.success);
  WriteErrors(writer, request.spell, kSectionSpell);

  if (outputs.grouped && outputs.spell_fields && request.spell_output) {
    WriteNamedItem(writer, request.spell, "Id");
    WriteNamedItems(writer, *request.spell_output, *outputs.spell_fields);
    WriteNamedItems(writer, *request.spell_output, parsed.extra_spell_items);
  }

  WriteKey(writer, "Episodes");
  writer.StartArray();
  bool episode_outputs = outputs.grouped && outputs.episode_fields;
  for (const DataRecord& episode : request.episodes) {
    writer.StartObject();
    WriteNamedItem(writer, episode, "Id");
    WriteKey(writer, "Success");
    writer.Bool(episode.success);
    WriteErrors(writer, episode, kSectionEpisode);
    if (episode_outputs) {
      WriteNamedItems(writer, episode, *outputs.episode_fields);
      WriteNamedItems(writer, episode, parsed.extra_episode_items);
    }
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace tessel
