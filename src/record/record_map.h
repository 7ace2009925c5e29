// The map of a record's items or lists, by name. Made for what a record is: a few dozen short
// names, looked up far more often than added, within one request. Each entry is a node of
// its own, so a reference to a value stays valid while other entries are added (grouping
// steps rely on this); the index is one array of (hash, node) slots searched by linear
// probing, so a search compares whole hashes in adjacent memory and a name's text only on a
// hash match. Nodes and index come from the allocator, the request arena when one was current
// as the map was made (see request_arena.h).
//
// The interface is the part of a standard unordered map that records use: find, try_emplace,
// operator[], erase by name, size, reserve, clear and iteration (in no particular order).
// Not thread-safe.
#ifndef TESSEL_RECORD_RECORD_MAP_H_
#define TESSEL_RECORD_RECORD_MAP_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "record/request_arena.h"
#include "record/string_hash.h"

namespace tessel {

namespace record_map_detail {

// Whether values of type T draw on the request arena themselves (as a list of texts does).
template <typename T, typename = void>
struct TakesArena : std::false_type {};
template <typename T>
struct TakesArena<T, std::void_t<typename T::allocator_type>>
    : std::is_same<typename T::allocator_type, ArenaAllocator<typename T::value_type>> {};

}  // namespace record_map_detail

template <typename V>
class RecordMap {
 public:
  using key_type = std::string;
  using mapped_type = V;
  using value_type = std::pair<const std::string, V>;
  using allocator_type = ArenaAllocator<value_type>;
  using size_type = std::size_t;

 private:
  struct Slot {
    uint64_t hash;
    value_type* entry;  // nullptr: empty
  };

  template <bool kConst>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = RecordMap::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<kConst, const value_type&, value_type&>;
    using pointer = std::conditional_t<kConst, const value_type*, value_type*>;

    Iterator() = default;
    Iterator(const Slot* at, const Slot* end) : at_(at), end_(end) { SkipEmpty(); }
    // An iterator converts to its const form.
    operator Iterator<true>() const { return Iterator<true>(at_, end_); }

    reference operator*() const { return *at_->entry; }
    pointer operator->() const { return at_->entry; }
    Iterator& operator++() {
      ++at_;
      SkipEmpty();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    void SkipEmpty() {
      while (at_ != end_ && !at_->entry) ++at_;
    }
    const Slot* at_ = nullptr;
    const Slot* end_ = nullptr;
  };

 public:
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  RecordMap() = default;
  ~RecordMap() { Release(); }

  // A copy takes the arena current at the copy, never the source's (see ArenaAllocator).
  RecordMap(const RecordMap& other) : alloc_(other.alloc_.select_on_container_copy_construction()) {
    CopyFrom(other);
  }
  RecordMap& operator=(const RecordMap& other) {
    if (this != &other) {
      clear();
      CopyFrom(other);
    }
    return *this;
  }
  RecordMap(RecordMap&& other) noexcept : alloc_(other.alloc_) { Take(other); }
  RecordMap& operator=(RecordMap&& other) noexcept {
    if (this != &other) {
      Release();
      alloc_ = other.alloc_;
      Take(other);
    }
    return *this;
  }

  allocator_type get_allocator() const { return alloc_; }
  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }

  iterator begin() { return iterator(slots_, slots_ + capacity_); }
  iterator end() { return iterator(slots_ + capacity_, slots_ + capacity_); }
  const_iterator begin() const { return const_iterator(slots_, slots_ + capacity_); }
  const_iterator end() const { return const_iterator(slots_ + capacity_, slots_ + capacity_); }

  iterator find(std::string_view name) {
    const Slot* slot = FindSlot(name, Hash(name));
    return slot ? iterator(slot, slots_ + capacity_) : end();
  }
  const_iterator find(std::string_view name) const {
    const Slot* slot = FindSlot(name, Hash(name));
    return slot ? const_iterator(slot, slots_ + capacity_) : end();
  }
  size_type count(std::string_view name) const { return FindSlot(name, Hash(name)) ? 1 : 0; }
  bool contains(std::string_view name) const { return count(name) != 0; }

  // Inserts `name` with a value made of `args` unless the name is there; nothing is built
  // then. The bool is true when it inserted.
  template <typename... Args>
  std::pair<iterator, bool> try_emplace(std::string&& name, Args&&... args) {
    const uint64_t hash = Hash(name);
    if (const Slot* slot = FindSlot(name, hash)) {
      return {iterator(slot, slots_ + capacity_), false};
    }
    return {Insert(hash, std::move(name), std::forward<Args>(args)...), true};
  }
  template <typename... Args>
  std::pair<iterator, bool> try_emplace(const std::string& name, Args&&... args) {
    return try_emplace(std::string(name), std::forward<Args>(args)...);
  }

  V& operator[](std::string_view name) {
    const uint64_t hash = Hash(name);
    if (const Slot* slot = FindSlot(name, hash)) return slot->entry->second;
    return Insert(hash, std::string(name))->second;
  }

  size_type erase(std::string_view name) {
    Slot* slot = const_cast<Slot*>(FindSlot(name, Hash(name)));
    if (!slot) return 0;
    DestroyEntry(slot->entry);
    slot->entry = nullptr;
    --size_;
    CloseGap(static_cast<size_type>(slot - slots_));
    return 1;
  }

  void clear() {
    for (size_type i = 0; i < capacity_; ++i) {
      if (slots_[i].entry) DestroyEntry(slots_[i].entry);
      slots_[i].entry = nullptr;
    }
    size_ = 0;
  }

  // Room for `count` entries without growing the index.
  void reserve(size_type count) {
    size_type capacity = kFirstCapacity;
    while (capacity * kMaxLoadNumerator < count * kMaxLoadDenominator) capacity *= 2;
    if (capacity > capacity_) Rehash(capacity);
  }

 private:
  using SlotAllocator = typename std::allocator_traits<allocator_type>::template rebind_alloc<Slot>;
  static constexpr bool kValueTakesArena = record_map_detail::TakesArena<V>::value;
  static constexpr size_type kFirstCapacity = 8;
  // At most three entries for every four slots, so that searches stay short.
  static constexpr size_type kMaxLoadNumerator = 3;
  static constexpr size_type kMaxLoadDenominator = 4;

  static uint64_t Hash(std::string_view name) { return StringHash()(name); }

  const Slot* FindSlot(std::string_view name, uint64_t hash) const {
    if (capacity_ == 0) return nullptr;
    const size_type mask = capacity_ - 1;
    for (size_type i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (!slot.entry) return nullptr;
      if (slot.hash == hash && slot.entry->first == name) return &slot;
    }
  }

  template <typename... Args>
  iterator Insert(uint64_t hash, std::string&& name, Args&&... args) {
    if ((size_ + 1) * kMaxLoadDenominator > capacity_ * kMaxLoadNumerator) {
      Rehash(capacity_ ? capacity_ * 2 : kFirstCapacity);
    }
    allocator_type alloc = alloc_;
    value_type* entry = std::allocator_traits<allocator_type>::allocate(alloc, 1);
    try {
      if constexpr (kValueTakesArena) {
        // A value that allocates (a list) takes the map's memory, not whatever arena is
        // current: a record made outside a request keeps its lists on the heap.
        ::new (static_cast<void*>(entry)) value_type(
            std::piecewise_construct, std::forward_as_tuple(std::move(name)),
            std::forward_as_tuple(std::forward<Args>(args)...,
                                  typename V::allocator_type(alloc_)));
      } else {
        ::new (static_cast<void*>(entry)) value_type(
            std::piecewise_construct, std::forward_as_tuple(std::move(name)),
            std::forward_as_tuple(std::forward<Args>(args)...));
      }
    } catch (...) {
      std::allocator_traits<allocator_type>::deallocate(alloc, entry, 1);
      throw;
    }
    Slot* slot = PlaceSlot(hash);
    slot->hash = hash;
    slot->entry = entry;
    ++size_;
    return iterator(slot, slots_ + capacity_);
  }

  // The empty slot where an entry of `hash` goes. REQUIRES: a free slot exists.
  Slot* PlaceSlot(uint64_t hash) {
    const size_type mask = capacity_ - 1;
    size_type i = hash & mask;
    while (slots_[i].entry) i = (i + 1) & mask;
    return &slots_[i];
  }

  // After slot `gap` was emptied, moves later entries of its run back so that every entry
  // stays reachable from its home slot without crossing an empty one.
  void CloseGap(size_type gap) {
    const size_type mask = capacity_ - 1;
    for (size_type i = (gap + 1) & mask; slots_[i].entry; i = (i + 1) & mask) {
      const size_type home = slots_[i].hash & mask;
      // The entry may move into the gap when its home is not in the cyclic range (gap, i].
      const bool home_after_gap =
          gap <= i ? (gap < home && home <= i) : (gap < home || home <= i);
      if (home_after_gap) continue;
      slots_[gap] = slots_[i];
      slots_[i].entry = nullptr;
      gap = i;
    }
  }

  void Rehash(size_type capacity) {
    SlotAllocator slot_alloc(alloc_);
    Slot* fresh = std::allocator_traits<SlotAllocator>::allocate(slot_alloc, capacity);
    for (size_type i = 0; i < capacity; ++i) fresh[i] = Slot{0, nullptr};
    Slot* old = slots_;
    const size_type old_capacity = capacity_;
    slots_ = fresh;
    capacity_ = capacity;
    for (size_type i = 0; i < old_capacity; ++i) {
      if (old[i].entry) *PlaceSlot(old[i].hash) = old[i];
    }
    if (old) std::allocator_traits<SlotAllocator>::deallocate(slot_alloc, old, old_capacity);
  }

  void DestroyEntry(value_type* entry) {
    allocator_type alloc = alloc_;
    entry->~value_type();
    std::allocator_traits<allocator_type>::deallocate(alloc, entry, 1);
  }

  void CopyFrom(const RecordMap& other) {
    reserve(other.size_);
    for (const value_type& entry : other) {
      const uint64_t hash = Hash(entry.first);
      Insert(hash, std::string(entry.first), entry.second);
    }
  }

  // Takes `other`'s index and entries, leaving it empty. REQUIRES: this map holds nothing.
  void Take(RecordMap& other) {
    slots_ = std::exchange(other.slots_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
  }

  // Destroys every entry and gives the index back; the map is then empty.
  void Release() {
    if (!slots_) return;
    for (size_type i = 0; i < capacity_; ++i) {
      if (slots_[i].entry) DestroyEntry(slots_[i].entry);
    }
    SlotAllocator slot_alloc(alloc_);
    std::allocator_traits<SlotAllocator>::deallocate(slot_alloc, slots_, capacity_);
    slots_ = nullptr;
    capacity_ = 0;
    size_ = 0;
  }

  allocator_type alloc_;
  Slot* slots_ = nullptr;
  size_type capacity_ = 0;
  size_type size_ = 0;
};

}  // namespace tessel

#endif  // TESSEL_RECORD_RECORD_MAP_H_
