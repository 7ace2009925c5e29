// The fixed texts that error records refer to by number, and the names of the two sections an
// error can belong to. Both tables are constant data, valid for the library's whole lifetime.
#ifndef TESSEL_RECORD_MESSAGE_TABLE_H_
#define TESSEL_RECORD_MESSAGE_TABLE_H_

#include <cstdint>

namespace tessel {

// Message numbers, as stored in ErrorRecord::message.
enum MessageNumber : int32_t {
  kMsgNone = 0,
  kMsgFreeText = 1,  // the error carries its own text in `value`
  kMsgBlank = 2,
  kMsgInvalid = 3,
  kMsgUZ01 = 4,
  kMsgUZ02 = 5,
  kMsgNotUnique = 6,
  kMsgTooManyEpisodes = 7,
  kMsgRisesTooMuch = 8,
  kMsgFalls = 9,
  kMsgInconsistent = 10,
  kMsgUZ05 = 11,
  kMsgUZ06 = 12,
  kMsgUZ14 = 13,
  kMsgUZ11 = 14,
  kMsgUZ21 = 15,
  kMsgUZ13 = 16,
  kMsgUZ03 = 17,
  kMsgUZ04 = 18,
  kMsgUZ15 = 19,
};

constexpr int32_t kMessageCount = 20;

enum Section : int32_t { kSectionEpisode = 0, kSectionSpell = 1 };

// The text of message `number`, or "" for a number outside 0..19.
const char* MessageText(int32_t number);

// "episode" for 0, "spell" for 1, "" for anything else.
const char* SectionName(int32_t section);

}  // namespace tessel

#endif  // TESSEL_RECORD_MESSAGE_TABLE_H_
