// Everything one call of Process works on: the spell, its episodes in request order, and the
// non-owning view of the spell's outputs that a grouping method may set. Lives for exactly one
// call; not copyable, since spell_output points into the request itself.
#ifndef TESSEL_RECORD_GROUPING_REQUEST_H_
#define TESSEL_RECORD_GROUPING_REQUEST_H_

#include <deque>

#include "record/data_record.h"

namespace tessel {

// In the request arena, like the records' own maps and lists. A deque, so that adding an
// episode never moves the ones before it: in the arena every size a vector outgrew would stay
// taken, as much again as the episodes of a long spell.
using EpisodeList = std::deque<DataRecord, ArenaAllocator<DataRecord>>;

struct GroupingRequest {
  GroupingRequest() = default;
  GroupingRequest(const GroupingRequest&) = delete;
  GroupingRequest& operator=(const GroupingRequest&) = delete;

  DataRecord spell;
  // The record whose items are reported as the spell's outputs.
  DataRecord* spell_output = &spell;
  // REQUIRES: not resized once grouping starts (spell_output and the methods' own views of
  // episodes point here).
  EpisodeList episodes;
};

}  // namespace tessel

#endif  // TESSEL_RECORD_GROUPING_REQUEST_H_
