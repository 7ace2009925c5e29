// One reported problem of a spell or an episode. Errors are data: they are appended to a
// record's list and written to the response in the order they were made.
#ifndef TESSEL_RECORD_ERROR_RECORD_H_
#define TESSEL_RECORD_ERROR_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/message_table.h"
#include "record/request_arena.h"

namespace tessel {

// An error's texts take their room from the request arena when one is current as the error is
// made, so that a field name or value longer than a string holds in place costs no allocation;
// a copy takes the arena current at the copy, as records do.
using ErrorText = std::basic_string<char, std::char_traits<char>, ArenaAllocator<char>>;

struct ErrorRecord {
  ErrorText field;
  ErrorText value;  // for kMsgFreeText: the whole message text
  ErrorText index;  // decimal position inside a list item, or empty
  int32_t message = kMsgNone;
  int32_t section = kSectionEpisode;

  // Form 1: no position.
  static ErrorRecord Make(std::string_view field, std::string_view value, int32_t message,
                          int32_t section);
  // Form 2: a position inside a list, written in decimal.
  static ErrorRecord MakeAt(std::string_view field, std::string_view value, std::size_t position,
                            int32_t message, int32_t section);
  // Form 3: a free message text; section "episode", empty index.
  static ErrorRecord FreeText(std::string_view field, std::string_view text);
};

}  // namespace tessel

#endif  // TESSEL_RECORD_ERROR_RECORD_H_
