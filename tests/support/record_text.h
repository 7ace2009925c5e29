// How the tests write a record's errors (and the texts inside them) as compact JSON, so that
// an expectation can be written out exactly. Two renderings: the errors as the record stores
// them (message and section as numbers), and the errors as an answer lists them (free texts
// as the message, the section named, or left out where a test does not look at it).
#ifndef TESSEL_TESTS_SUPPORT_RECORD_TEXT_H_
#define TESSEL_TESTS_SUPPORT_RECORD_TEXT_H_

#include <string>
#include <string_view>

#include "record/data_record.h"
#include "record/error_record.h"

namespace tessel::testing {

// `text` in double quotes, with '"' and '\' escaped.
std::string JsonQuoted(std::string_view text);

// [{"Field":..,"Value":..,"Index":..,"Message":<number>,"Section":<number>},..]
std::string StoredErrorsText(const DataRecord& record);

enum class SectionShown { kYes, kNo };

// {"Field":..,"Message":..,"Value":..,"Index":..[,"Section":..]}: a free text is the message,
// with value and index empty.
std::string AnswerErrorText(const ErrorRecord& error, SectionShown section = SectionShown::kYes);
// The record's errors in that form, as a JSON array.
std::string AnswerErrorsText(const DataRecord& record, SectionShown section = SectionShown::kYes);

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_SUPPORT_RECORD_TEXT_H_
