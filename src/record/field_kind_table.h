// Which data item names hold one text and which hold a list of texts. The table is fixed: it
// decides how a name is written to a response and which map of a record a validator or a rule
// looks in. Names are case-sensitive; a name the table does not hold has kind kUnknown.
#ifndef TESSEL_RECORD_FIELD_KIND_TABLE_H_
#define TESSEL_RECORD_FIELD_KIND_TABLE_H_

#include <string_view>

namespace tessel {

enum class FieldKind : int { kUnknown = 0, kSingle = 1, kList = 2 };

FieldKind LookupFieldKind(std::string_view name);

}  // namespace tessel

#endif  // TESSEL_RECORD_FIELD_KIND_TABLE_H_
