// One validation rule of a validator: which data item, checked against which validation
// list, whether blanks pass, and how an invalid single value is repaired and flagged.
#ifndef TESSEL_METHOD_FIELD_DEFINITION_H_
#define TESSEL_METHOD_FIELD_DEFINITION_H_

#include <memory>
#include <string>
#include <string_view>

#include "method/short_text_set.h"
#include "method/wide_text_set.h"
#include "record/field_kind_table.h"
#include "record/item_names.h"
#include "refdata/reference_data.h"

namespace tessel {

struct FieldDefinition {
  std::string name;
  const ValidationList* valid_values = nullptr;  // none: every value is accepted
  // The same values packed, when each is short enough; else null and valid_values searched.
  std::shared_ptr<const ShortTextSet> short_values;
  // Packed in word pairs when some value is too long for short_values but each fits these.
  std::shared_ptr<const WideTextSet> wide_values;
  bool allow_blank = false;
  FieldKind kind = FieldKind::kUnknown;
  std::string default_value;  // replaces a value found invalid
  std::string error_field;    // reported instead of the name (single items only)
  std::string flag_field;     // set to "F" when a single value is invalid
  std::string list_name;      // of valid_values, for the trace; "" when there is none
  // The ids of `name` and `flag_field` (kNoItemId when there is no flag field), so that
  // validating a record finds its items by index.
  ItemId id = kNoItemId;
  ItemId flag_id = kNoItemId;
  // Whether valid_values is large enough for PrefetchValue to ask for its lines.
  bool prefetch_values = false;

  // Whether `text` is one of valid_values (every text is when there is no list).
  bool Accepts(std::string_view text) const {
    if (!valid_values) return true;
    if (short_values) return short_values->contains(text);
    return AcceptsFromLongerValues(text);
  }
  // Starts the cache miss that Accepts(text) would wait for, where the packed values allow
  // it; a hint only.
  void PrefetchValue(std::string_view text) const {
    if (!prefetch_values) return;
    if (short_values) {
      short_values->Prefetch(text);
    } else if (wide_values) {
      wide_values->Prefetch(text);
    }
  }

 private:
  // Kept out of line, so that the short search, the common one, stays small enough to inline.
  bool AcceptsFromLongerValues(std::string_view text) const;
};

}  // namespace tessel

#endif  // TESSEL_METHOD_FIELD_DEFINITION_H_
