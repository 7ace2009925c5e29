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

using AttributePair = std::pair<const char*, const char*>;
using AttributeList = std::vector<AttributePair>;

// The pairs of (mode, field): the mode's override when it has one, else the field's default
// list, else nullptr.
const AttributeList* LookupFieldAttributes(std::string_view mode, std::string_view field);

}  // namespace tessel

#endif  // TESSEL_METHOD_FIELD_ATTRIBUTES_H_
