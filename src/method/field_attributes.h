// The hints published with each input field in the schema (required, default, copy hints and
// so on), with the per-method overrides. Fixed tables built when the library loads; the
// grouper itself never acts on them.
#ifndef TESSEL_METHOD_FIELD_ATTRIBUTES_H_
#define TESSEL_METHOD_FIELD_ATTRIBUTES_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessel {

// One hint of a field in the schema: its name and its text, e.g. ("required", "true").
using FieldHintPair = std::pair<const char*, const char*>;
using FieldHintList = std::vector<FieldHintPair>;

// The pairs of (mode, field): the mode's override when it has one, else the field's default
// list, else nullptr.
const FieldHintList* LookupFieldAttributes(std::string_view mode, std::string_view field);

}  // namespace tessel

#endif  // TESSEL_METHOD_FIELD_ATTRIBUTES_H_
