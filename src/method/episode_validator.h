// Checks the input items of one record against validation lists, in the order the fields were
// added, reporting "is blank" and "is invalid" errors and repairing invalid values with a
// default where one is given. Holds a reference to a store's validation lists; rebuilt by
// every preparation of its grouping method.
#ifndef TESSEL_METHOD_EPISODE_VALIDATOR_H_
#define TESSEL_METHOD_EPISODE_VALIDATOR_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "method/field_definition.h"
#include "record/data_record.h"
#include "refdata/reference_data.h"

namespace tessel {

class EpisodeValidator {
 public:
  explicit EpisodeValidator(const ValidationLists& lists) : lists_(&lists) {}
  virtual ~EpisodeValidator() = default;

  // The section the validator's errors carry: 0 "episode".
  virtual int32_t Section() const { return 0; }

  // False, adding nothing, when `list_name` is not empty and names no validation list.
  bool AddField(std::string_view name, std::string_view list_name, bool allow_blank,
                std::string_view default_value = "", std::string_view error_field = "",
                std::string_view flag_field = "");

  // True when this call added no error. Never stops early.
  bool Validate(DataRecord& record) const;

  const std::vector<FieldDefinition>& fields() const { return fields_; }

 private:
  // Checks one field: true when it passes, else with its errors added. Inlined in both loops
  // of Validate.
  __attribute__((always_inline)) inline bool ValidateField(const FieldDefinition& field,
                                                           DataRecord& record) const;
  // Starts the searches' cache misses of every element of the record's list fields.
  void PrefetchListValues(const DataRecord& record) const;
  // Checks one single field from the start; called for a value that failed or is missing, to
  // report and repair it, and kept out of line so that the loop over the fields stays small.
  __attribute__((noinline)) bool ValidateSingle(const FieldDefinition& field,
                                                DataRecord& record) const;
  bool ValidateList(const FieldDefinition& field, DataRecord& record) const;

  const ValidationLists* lists_;
  std::vector<FieldDefinition> fields_;
  // The positions in fields_ of the list fields whose validation lists are worth a prefetch.
  std::vector<std::size_t> prefetched_lists_;
};

// The spell-level validator: errors carry section 1 "spell". Also holds the names of the
// fields its grouping method compares across episodes.
class SpellValidator : public EpisodeValidator {
 public:
  using EpisodeValidator::EpisodeValidator;
  int32_t Section() const override { return 1; }

  std::vector<std::string> consistency_fields;
};

}  // namespace tessel

#endif  // TESSEL_METHOD_EPISODE_VALIDATOR_H_
