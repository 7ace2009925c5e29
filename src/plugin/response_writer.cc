#include "plugin/response_writer.h"

#include <string_view>

#include "plugin/named_items_writer.h"
#include "record/message_table.h"

namespace tessel {

namespace {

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
  NamedItemsWriter extra_episode_items(parsed.extra_episode_items);
  for (const DataRecord& episode : request.episodes) {
    writer.StartObject();
    WriteNamedItem(writer, episode, "Id");
    WriteKey(writer, "Success");
    writer.Bool(episode.success);
    WriteErrors(writer, episode, kSectionEpisode);
    if (episode_outputs) {
      WriteNamedItems(writer, episode, *outputs.episode_fields);
      extra_episode_items.Write(writer, episode);
    }
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace tessel
