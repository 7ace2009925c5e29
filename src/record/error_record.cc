#include "record/error_record.h"

namespace tessel {

ErrorRecord ErrorRecord::Make(std::string_view field, std::string_view value, int32_t message,
                              int32_t section) {
  ErrorRecord e;
  e.field.assign(field);
  e.value.assign(value);
  e.message = message;
  e.section = section;
  return e;
}

ErrorRecord ErrorRecord::MakeAt(std::string_view field, std::string_view value,
                                std::size_t position, int32_t message, int32_t section) {
  ErrorRecord e = Make(field, value, message, section);
  e.index = std::to_string(position);
  return e;
}

ErrorRecord ErrorRecord::FreeText(std::string_view field, std::string_view text) {
  return Make(field, text, kMsgFreeText, kSectionEpisode);
}

}  // namespace tessel
