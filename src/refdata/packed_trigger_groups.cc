#include "refdata/packed_trigger_groups.h"

#include <new>
#include <utility>

#include "refdata/reference_data.h"

namespace tessel {

namespace {

// Each piece rounded up to the block's alignment, with room for its own alignment.
constexpr std::size_t kAlign = alignof(std::max_align_t);

std::size_t Rounded(std::size_t bytes) { return (bytes + 2 * kAlign - 1) / kAlign * kAlign; }

}  // namespace

std::size_t PackedTriggerGroups::RoomFor(const GroupList& groups) {
  std::size_t room = Rounded(sizeof(GroupList)) + Rounded(groups.size() * sizeof(TriggerGroup));
  for (const TriggerGroup& group : groups) {
    room += Rounded(group.entries.size() * sizeof(TriggerEntry));
  }
  return room;
}

void PackedTriggerGroups::Reserve(std::size_t bytes) {
  Clear();
  size_ = bytes;
  used_ = 0;
  block_.reset(new std::byte[bytes == 0 ? 1 : bytes]);
  // Nothing is taken from the heap past the block: Pack checks the room first.
  memory_ = std::make_unique<std::pmr::monotonic_buffer_resource>(
      block_.get(), size_, std::pmr::null_memory_resource());
}

bool PackedTriggerGroups::Pack(GroupList& groups, uint32_t* offset) {
  // Checked before anything moves: each piece takes no more than RoomFor counted for it.
  const std::size_t room = RoomFor(groups);
  if (!memory_ || room > size_ - used_) return false;
  used_ += room;
  {
    void* place = memory_->allocate(sizeof(GroupList), alignof(GroupList));
    GroupList packed(memory_.get());
    packed.reserve(groups.size());
    for (TriggerGroup& group : groups) {
      packed.push_back(TriggerGroup{
          group.rule, std::pmr::vector<TriggerEntry>(std::make_move_iterator(group.entries.begin()),
                                                     std::make_move_iterator(group.entries.end()),
                                                     memory_.get())});
    }
    GroupList* list = new (place) GroupList(std::move(packed));
    lists_.push_back(list);
    *offset = static_cast<uint32_t>(reinterpret_cast<std::byte*>(list) - block_.get());
  }
  groups = GroupList();
  return true;
}

void PackedTriggerGroups::Clear() {
  for (GroupList* list : lists_) list->~GroupList();
  lists_.clear();
  memory_.reset();
  block_.reset();
  size_ = 0;
  used_ = 0;
}

}  // namespace tessel
