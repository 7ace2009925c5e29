// Everything one call of Process works on: the spell, its episodes in request order, and the
// two non-owning views a grouping method may set. Lives for exactly one call; not copyable,
// since spell_output and procedure_origins point into the request itself.
#ifndef TESSEL_RECORD_GROUPING_REQUEST_H_
#define TESSEL_RECORD_GROUPING_REQUEST_H_

#include <vector>

#include "record/data_record.h"

namespace tessel {

struct GroupingRequest {
  GroupingRequest() = default;
  GroupingRequest(const GroupingRequest&) = delete;
  GroupingRequest& operator=(const GroupingRequest&) = delete;

  DataRecord spell;
  // The record whose items are reported as the spell's outputs.
  DataRecord* spell_output = &spell;
  // REQUIRES: not resized once grouping starts (spell_output and procedure_origins point here).
  std::vector<DataRecord> episodes;
  // For each element of the spell's "Procedure" list, the episode it was taken from.
  std::vector<const DataRecord*> procedure_origins;
};

}  // namespace tessel

#endif  // TESSEL_RECORD_GROUPING_REQUEST_H_
