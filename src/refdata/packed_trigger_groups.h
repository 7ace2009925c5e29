// The trigger groups of loaded tables, laid out code after code in one block: a code's group
// list, its groups and their entries follow each other, so that finding a code's groups and
// walking them touches one or two cache lines rather than one allocation per group. Each
// list is known by its offset in the block, which the code index keeps in its 32-bit slot.
//
// Contract: Reserve with the room every list will take (RoomFor summed), then Pack each list
// once; lists stay at their place until Clear, which destroys them. Not copyable.
#ifndef TESSEL_REFDATA_PACKED_TRIGGER_GROUPS_H_
#define TESSEL_REFDATA_PACKED_TRIGGER_GROUPS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <vector>

#include "refdata/code_index.h"

namespace tessel {

class PackedTriggerGroups {
 public:
  PackedTriggerGroups() = default;
  PackedTriggerGroups(const PackedTriggerGroups&) = delete;
  PackedTriggerGroups& operator=(const PackedTriggerGroups&) = delete;
  ~PackedTriggerGroups() { Clear(); }

  // The room `groups` takes once packed.
  static std::size_t RoomFor(const GroupList& groups);
  void Reserve(std::size_t bytes);
  // Moves `groups` into the block, leaving it empty, and gives the packed list's offset; false,
  // with `groups` untouched, when the room reserved would run out.
  bool Pack(GroupList& groups, uint32_t* offset);
  // The packed list at `offset`.
  const GroupList* At(uint32_t offset) const {
    return reinterpret_cast<const GroupList*>(block_.get() + offset);
  }
  const std::byte* base() const { return block_.get(); }
  void Clear();

 private:
  std::unique_ptr<std::byte[]> block_;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
  std::unique_ptr<std::pmr::monotonic_buffer_resource> memory_;
  std::vector<GroupList*> lists_;  // to destroy them
};

}  // namespace tessel

#endif  // TESSEL_REFDATA_PACKED_TRIGGER_GROUPS_H_
