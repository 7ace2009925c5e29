#include "refdata/code_index.h"

namespace tessel {

namespace {

// Slots stay at most 70% full, so that a search rarely walks past the next slot.
std::size_t SlotCountFor(std::size_t codes) {
  std::size_t count = 16;
  while (count * 7 < codes * 10) count *= 2;
  return count;
}

}  // namespace

uint32_t CodeIndex::BeginCollection() { return collections_++; }

void CodeIndex::Pend(std::string_view code, CodeMembership membership) {
  auto it = numbers_.find(code);
  if (it == numbers_.end()) {
    it = numbers_.emplace(std::string(code), static_cast<uint32_t>(numbers_.size())).first;
  }
  pending_.push_back(PendingMembership{it->second, membership});
}

void CodeIndex::AddGroups(std::string_view code, uint32_t offset) {
  Pend(code, CodeMembership{collections_ - 1, offset});
}

void CodeIndex::Seal() {
  const std::size_t codes = numbers_.size();
  std::vector<uint32_t> counts(codes, 0);
  for (const PendingMembership& pending : pending_) ++counts[pending.code];

  slots_.assign(SlotCountFor(codes), Slot{});
  mask_ = slots_.size() - 1;
  shift_ = 64;
  for (std::size_t size = slots_.size(); size > 1; size >>= 1) --shift_;
  std::vector<uint32_t> slot_of(codes, 0);
  uint32_t overflow = 0;
  for (const auto& [code, number] : numbers_) {
    const std::size_t hash = StringHash()(code);
    std::size_t i = HomeOf(hash);
    while (slots_[i].tag != 0) i = (i + 1) & mask_;
    Slot& slot = slots_[i];
    slot.tag = TagOf(hash);
    slot.count = counts[number];
    slot.key_size = static_cast<uint32_t>(code.size());
    if (code.size() <= kInlineKey) {
      std::memcpy(slot.key, code.data(), code.size());
    } else {
      const uint64_t offset = long_keys_.size();
      long_keys_.append(code);
      std::memcpy(slot.key, &offset, sizeof(offset));
    }
    if (slot.count > kInline) {
      slot.first = overflow;
      overflow += slot.count;
    }
    slot_of[number] = static_cast<uint32_t>(i);
  }
  // Filed in the order they came, so each code's collections stay in order.
  overflow_.assign(overflow, CodeMembership{});
  std::vector<uint32_t> filled(codes, 0);
  for (const PendingMembership& pending : pending_) {
    Slot& slot = slots_[slot_of[pending.code]];
    CodeMembership* members = slot.count <= kInline ? slot.members : &overflow_[slot.first];
    members[filled[pending.code]++] = pending.membership;
  }
  code_count_ = codes;
  membership_count_ = pending_.size();
  numbers_ = decltype(numbers_)();
  pending_ = std::vector<PendingMembership>();
}

void CodeIndex::Clear() {
  // A reload may bring smaller tables: the memory goes back rather than waiting for them.
  slots_ = std::vector<Slot>();
  mask_ = 0;
  shift_ = 64;
  long_keys_ = std::string();
  overflow_ = std::vector<CodeMembership>();
  group_block_ = nullptr;
  code_count_ = 0;
  membership_count_ = 0;
  numbers_ = decltype(numbers_)();
  pending_ = std::vector<PendingMembership>();
  collections_ = 0;
}

std::size_t CodeIndex::HeldBytes() const {
  return slots_.capacity() * sizeof(Slot) + long_keys_.capacity() +
         overflow_.capacity() * sizeof(CodeMembership);
}

}  // namespace tessel
