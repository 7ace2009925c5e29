#include "support/record_text.h"

#include "record/message_table.h"

namespace tessel::testing {

std::string JsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string StoredErrorsText(const DataRecord& record) {
  std::string out = "[";
  for (const ErrorRecord& e : record.errors) {
    if (out.size() > 1) out += ",";
    out += "{\"Field\":" + JsonQuoted(e.field) + ",\"Value\":" + JsonQuoted(e.value) +
           ",\"Index\":" + JsonQuoted(e.index) + ",\"Message\":" + std::to_string(e.message) +
           ",\"Section\":" + std::to_string(e.section) + "}";
  }
  return out + "]";
}

std::string AnswerErrorText(const ErrorRecord& e, SectionShown section) {
  const bool free_text = e.message == kMsgFreeText;
  std::string out = "{\"Field\":" + JsonQuoted(e.field) + ",\"Message\":" +
                    JsonQuoted(free_text ? std::string_view(e.value) : MessageText(e.message)) +
                    ",\"Value\":" + JsonQuoted(free_text ? "" : e.value) +
                    ",\"Index\":" + JsonQuoted(free_text ? "" : e.index);
  if (section == SectionShown::kYes) out += ",\"Section\":" + JsonQuoted(SectionName(e.section));
  return out + "}";
}

std::string AnswerErrorsText(const DataRecord& record, SectionShown section) {
  std::string out = "[";
  for (const ErrorRecord& e : record.errors) {
    if (out.size() > 1) out += ",";
    out += AnswerErrorText(e, section);
  }
  return out + "]";
}

}  // namespace tessel::testing
