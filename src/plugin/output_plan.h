// How one list of output field names is written, worked out once when a method is prepared
// rather than for every answer: each name's kind (one text, a list, or not a data item, which
// is never written) and its key as JSON text, quoted, escaped and framed by the separators it
// takes as a member. Writing a record by its plan gives exactly the bytes that writing it name
// by name gives.
#ifndef TESSEL_PLUGIN_OUTPUT_PLAN_H_
#define TESSEL_PLUGIN_OUTPUT_PLAN_H_

#include <string>
#include <string_view>
#include <vector>

#include "plugin/json_writer.h"
#include "record/data_record.h"
#include "record/field_kind_table.h"

namespace tessel {

class OutputPlan {
 public:
  OutputPlan() = default;
  // The names in their order, repeats kept: a name listed twice is written twice.
  explicit OutputPlan(const std::vector<std::string>& names);

  // Writes the record's items of the plan that the record holds, as members of the object
  // being written.
  void Write(JsonWriter& writer, const DataRecord& record) const;

 private:
  struct Field {
    ItemId id;
    std::string framed;  // the name as a JSON string between a comma and a colon: ,"HRG":
    FieldKind kind;
  };
  std::vector<Field> fields_;
};

// Writes `key` as the next member name; `key` is already quoted and escaped JSON text.
inline void WriteQuotedKey(JsonWriter& writer, std::string_view key) {
  writer.Raw(key, rapidjson::kStringType);
}

}  // namespace tessel

#endif  // TESSEL_PLUGIN_OUTPUT_PLAN_H_
