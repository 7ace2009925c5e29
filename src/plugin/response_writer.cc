#include "plugin/response_writer.h"

#include <array>
#include <string>
#include <string_view>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "plugin/named_items_writer.h"
#include "record/field_kind_table.h"
#include "record/message_table.h"

namespace tessel {

namespace {

// The fixed member names, quoted and framed once here rather than escaped in every answer.
constexpr std::string_view kIdKey = ",\"Id\":";
// "Success" with each of its values, as every record of an answer has it.
constexpr std::string_view kSucceeded = ",\"Success\":true";
constexpr std::string_view kFailed = ",\"Success\":false";
constexpr std::string_view kEpisodesKey = ",\"Episodes\":";
constexpr std::string_view kErrorsKey = ",\"Errors\":";
constexpr std::string_view kFieldKey = ",\"Field\":";
constexpr std::string_view kMessageKey = ",\"Message\":";
constexpr std::string_view kValueKey = ",\"Value\":";
constexpr std::string_view kIndexKey = ",\"Index\":";
constexpr std::string_view kSectionKey = ",\"Section\":";

// Out of line: errors are few, and the members they are made of need not be written inline.
__attribute__((noinline)) void WriteQuotedMember(JsonWriter& writer, std::string_view framed,
                                                 std::string_view text) {
  writer.FramedMember(framed, text);
}

// "Id", a single item, written when the record holds it. Inline, unlike the members of errors:
// nearly every record has one.
void WriteId(JsonWriter& writer, const DataRecord& record) {
  if (const auto* id = record.FindItem(item::Id)) {
    writer.FramedMember(kIdKey, std::string_view(id->data(), id->size()));
  }
}

// "Message" with the text of each numbered message, framed whole (,"Message":"is blank") by
// the writer the plan's names are framed by, so the bytes agree; made once, on first use.
const std::array<std::string, kMessageCount>& FramedMessages() {
  static const std::array<std::string, kMessageCount> framed = [] {
    std::array<std::string, kMessageCount> members;
    for (int32_t number = 0; number < kMessageCount; ++number) {
      const std::string_view text = MessageText(number);
      rapidjson::StringBuffer quoted;
      rapidjson::Writer<rapidjson::StringBuffer> quoting(quoted);
      quoting.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
      members[number] = std::string(kMessageKey) + quoted.GetString();
    }
    return members;
  }();
  return framed;
}

void WriteErrors(JsonWriter& writer, const DataRecord& record, int32_t own_section) {
  if (record.errors.empty()) return;
  const std::array<std::string, kMessageCount>& framed_messages = FramedMessages();
  WriteQuotedKey(writer, QuotedNameOf(kErrorsKey));
  writer.StartArray();
  for (const ErrorRecord& error : record.errors) {
    bool free_text = error.message == kMsgFreeText;
    writer.StartObject();
    WriteQuotedMember(writer, kFieldKey, error.field);
    if (!free_text && error.message >= 0 && error.message < kMessageCount) {
      writer.FramedWholeMember(framed_messages[error.message]);
    } else {
      WriteQuotedMember(writer, kMessageKey,
                        free_text ? std::string_view(error.value)
                                  : std::string_view(MessageText(error.message)));
    }
    WriteQuotedMember(writer, kValueKey,
                      free_text ? std::string_view() : std::string_view(error.value));
    WriteQuotedMember(writer, kIndexKey,
                      free_text ? std::string_view() : std::string_view(error.index));
    // A section is written only when it has a name and is not the record's own, which an
    // error of the record's own section never is.
    if (error.section != own_section) {
      std::string_view section = SectionName(error.section);
      if (!section.empty() && section != SectionName(own_section)) {
        WriteQuotedMember(writer, kSectionKey, section);
      }
    }
    writer.EndObject();
  }
  writer.EndArray();
}

// The prepared plan, or one made now from the list into `local`.
const OutputPlan* PlanFor(const OutputPlan* prepared, const FieldList* names, OutputPlan* local) {
  if (prepared) return prepared;
  if (!names) return nullptr;
  *local = OutputPlan(*names);
  return local;
}

}  // namespace

void WriteResponseMembers(JsonWriter& writer, const GroupingRequest& request,
                          const ParsedRequest& parsed, const ResponseOutputs& outputs) {
  OutputPlan local_spell_plan;
  OutputPlan local_episode_plan;
  const OutputPlan* spell_plan =
      outputs.grouped ? PlanFor(outputs.spell_plan, outputs.spell_fields, &local_spell_plan)
                      : nullptr;
  const OutputPlan* episode_plan =
      outputs.grouped
          ? PlanFor(outputs.episode_plan, outputs.episode_fields, &local_episode_plan)
          : nullptr;

  writer.FramedWholeMember(request.spell.success ? kSucceeded : kFailed);
  WriteErrors(writer, request.spell, kSectionSpell);

  if (spell_plan && request.spell_output) {
    WriteId(writer, request.spell);
    spell_plan->Write(writer, *request.spell_output);
    WriteNamedItems(writer, *request.spell_output, parsed.extra_spell_items);
  }

  WriteQuotedKey(writer, QuotedNameOf(kEpisodesKey));
  writer.StartArray();
  NamedItemsWriter extra_episode_items(parsed.extra_episode_items);
  for (const DataRecord& episode : request.episodes) {
    writer.StartObject();
    WriteId(writer, episode);
    writer.FramedWholeMember(episode.success ? kSucceeded : kFailed);
    WriteErrors(writer, episode, kSectionEpisode);
    if (episode_plan) {
      episode_plan->Write(writer, episode);
      extra_episode_items.Write(writer, episode);
    }
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace tessel
