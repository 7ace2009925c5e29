#include "plugin/output_plan.h"

#include <rapidjson/stringbuffer.h>

#include "record/item_registry.h"

namespace tessel {

namespace {

// The name as the response writer would write it, by the same writer, so the bytes agree,
// between the comma and the colon that come with it as a member.
std::string FramedKey(const std::string& name) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.String(name.data(), static_cast<rapidjson::SizeType>(name.size()));
  return "," + std::string(text.GetString(), text.GetSize()) + ":";
}

}  // namespace

OutputPlan::OutputPlan(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    FieldKind kind = LookupFieldKind(name);
    if (kind == FieldKind::kUnknown) continue;
    fields_.push_back(Field{RegisterItemName(name), FramedKey(name), kind});
  }
}

void OutputPlan::Write(JsonWriter& writer, const DataRecord& record) const {
  for (const Field& field : fields_) {
    if (field.kind == FieldKind::kSingle) {
      if (const auto* text = record.FindItem(field.id)) {
        writer.FramedMember(field.framed, std::string_view(text->data(), text->size()));
      }
    } else if (const StringList* list = record.FindList(field.id)) {
      WriteQuotedKey(writer, QuotedNameOf(field.framed));
      writer.StartArray();
      for (const Text& text : *list) WriteString(writer, text);
      writer.EndArray();
    }
  }
}

}  // namespace tessel
