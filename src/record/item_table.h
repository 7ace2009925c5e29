// The table of a record's items or lists, keyed by item id (item_registry.h). Made for what a
// record is: a few dozen items, looked up far more often than added, within one request. A
// search by id probes one array of node pointers and compares ids, with no hash of a name
// and no text compared; a search by name first takes the name's id from the registry. A name without an id (one only a request brings) is kept by its text in the same
// array: that is the overflow path, slower, and taken only by such names.
//
// Each entry is a node of its own, so a reference to a value stays valid while other entries
// are added (grouping steps rely on this). Iteration gives (name, value) pairs of references
// in no particular order; a node holds no name of its own but the one a request brought, since
// a registered name is found from the id. Nodes and index come from the allocator, the request arena when one was
// current as the table was made (see request_arena.h). Not thread-safe.
#ifndef TESSEL_RECORD_ITEM_TABLE_H_
#define TESSEL_RECORD_ITEM_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "record/item_registry.h"
#include "record/request_arena.h"
#include "record/string_hash.h"

namespace tessel {

namespace item_table_detail {

// Whether values of type T draw on the request arena themselves (as a list of texts does).
template <typename T, typename = void>
struct TakesArena : std::false_type {};
template <typename T>
struct TakesArena<T, std::void_t<typename T::allocator_type>>
    : std::is_same<typename T::allocator_type, ArenaAllocator<typename T::value_type>> {};

}  // namespace item_table_detail

template <typename V>
class ItemTable {
 public:
  // The name is the registry's text for a registered name, the entry's own copy otherwise.
  // Iteration makes these pairs from the entries as it goes; they refer to the entry.
  using value_type = std::pair<const std::string&, V&>;
  using const_value_type = std::pair<const std::string&, const V&>;
  using mapped_type = V;
  using size_type = std::size_t;
  using allocator_type = ArenaAllocator<value_type>;

 private:
  // key: the id for a registered name; kOverflowBit and the name's hash for another. The
  // index holds only pointers to nodes, so that it is half the size it would be with the keys
  // beside them; a probe reads the node's key, and the first probe nearly always finds it.
  // The nodes are also chained, newest first, so that tearing a table down visits its entries
  // alone rather than every slot of an index sized for the items grouping may add.
  struct Node {
    uint64_t key;
    Node* next;  // the entry made before this one that is still in the table, or nullptr
    V value;
  };
  // The node of a name that has no id carries the name's text after its value.
  struct OverflowNode : Node {
    std::string name;
  };
  struct Slot {
    Node* node;  // nullptr: empty
  };
  static constexpr uint64_t kOverflowBit = uint64_t{1} << 63;

  template <bool kConst>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::conditional_t<kConst, ItemTable::const_value_type, ItemTable::value_type>;
    using difference_type = std::ptrdiff_t;
    // The pair is made on the way, so it is handed out by value, and `->` holds one.
    using reference = value_type;
    struct pointer {
      value_type pair;
      const value_type* operator->() const { return &pair; }
    };

    Iterator() = default;
    Iterator(const Slot* at, const Slot* end) : at_(at), end_(end) { SkipEmpty(); }
    operator Iterator<true>() const { return Iterator<true>(at_, end_); }

    reference operator*() const { return reference(NameOf(at_->node), at_->node->value); }
    pointer operator->() const { return pointer{**this}; }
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
      while (at_ != end_ && !at_->node) ++at_;
    }
    const Slot* at_ = nullptr;
    const Slot* end_ = nullptr;
  };

 public:
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  ItemTable() = default;
  ~ItemTable() { Release(); }

  // A copy takes the arena current at the copy, never the source's (see ArenaAllocator).
  ItemTable(const ItemTable& other) : alloc_(other.alloc_.select_on_container_copy_construction()) {
    CopyFrom(other);
  }
  ItemTable& operator=(const ItemTable& other) {
    if (this != &other) {
      clear();
      CopyFrom(other);
    }
    return *this;
  }
  ItemTable(ItemTable&& other) noexcept : alloc_(other.alloc_) { Take(other); }
  ItemTable& operator=(ItemTable&& other) noexcept {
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

  // The value of `id` or of `name`, or nullptr.
  V* Find(ItemId id) {
    const Slot* slot = FindSlot(id);
    return slot ? &slot->node->value : nullptr;
  }
  const V* Find(ItemId id) const {
    const Slot* slot = FindSlot(id);
    return slot ? &slot->node->value : nullptr;
  }
  V* Find(std::string_view name) {
    const Slot* slot = FindSlot(name);
    return slot ? &slot->node->value : nullptr;
  }
  const V* Find(std::string_view name) const {
    const Slot* slot = FindSlot(name);
    return slot ? &slot->node->value : nullptr;
  }

  iterator find(std::string_view name) { return At(FindSlot(name)); }
  const_iterator find(std::string_view name) const { return At(FindSlot(name)); }
  size_type count(std::string_view name) const { return FindSlot(name) ? 1 : 0; }

  // Inserts the item with a value made of `args` unless it is there; nothing is built then.
  // The bool is true when it inserted.
  template <typename... Args>
  std::pair<V*, bool> TryEmplace(ItemId id, Args&&... args) {
    if (capacity_ == 0) return {Insert(id, std::forward<Args>(args)...), true};
    // The search that misses ends at the empty slot where the entry goes, unless the index
    // must grow first; most items are added, not replaced, so that slot is taken at once.
    const uint64_t key = IdKey(id);
    const size_type mask = capacity_ - 1;
    size_type i = Home(key);
    for (;; i = (i + 1) & mask) {
      Node* node = slots_[i].node;
      if (!node) break;
      if (node->key == key) return {&node->value, false};
    }
    if (overflow_count_ != 0) {
      if (const Slot* slot = FindOverflowSlotOf(id)) return {&slot->node->value, false};
    }
    if (NeedsRoomForOneMore()) return {Insert(id, std::forward<Args>(args)...), true};
    Node* node = MakeNode(key, std::forward<Args>(args)...);
    PlaceAt(&slots_[i], node);
    return {&node->value, true};
  }
  template <typename... Args>
  std::pair<V*, bool> TryEmplace(std::string_view name, Args&&... args) {
    const ItemId id = FindItemId(name);
    if (id != kNoItemId) return TryEmplace(id, std::forward<Args>(args)...);
    const uint64_t key = OverflowKey(name);
    if (const Slot* slot = FindOverflowSlot(name, key)) return {&slot->node->value, false};
    return {InsertOverflow(name, key, std::forward<Args>(args)...), true};
  }

  // The same in the form of a standard map, for callers that want the entry; it searches
  // once more for the iterator.
  template <typename... Args>
  std::pair<iterator, bool> try_emplace(std::string_view name, Args&&... args) {
    const bool inserted = TryEmplace(name, std::forward<Args>(args)...).second;
    return {find(name), inserted};
  }

  V& operator[](ItemId id) { return *TryEmplace(id).first; }
  V& operator[](std::string_view name) { return *TryEmplace(name).first; }

  size_type erase(std::string_view name) { return EraseSlot(const_cast<Slot*>(FindSlot(name))); }
  size_type erase(ItemId id) { return EraseSlot(const_cast<Slot*>(FindSlot(id))); }

  void clear() {
    DestroyNodes();
    for (size_type i = 0; i < capacity_; ++i) slots_[i].node = nullptr;
    size_ = 0;
    overflow_count_ = 0;
  }

  // Room for `count` entries without growing the index.
  void reserve(size_type count) {
    size_type capacity = kFirstCapacity;
    while (capacity * kMaxLoadNumerator < count * kMaxLoadDenominator) capacity *= 2;
    if (capacity > capacity_) Rehash(capacity);
  }

  // Room for `count` entries in an index filled up to seven slots in eight, the smallest that
  // holds them: for tables made by the thousand in one request, where the index of the usual
  // load would be half of what the table takes. Searches that miss then take longer. Once
  // the table outgrows it, the index grows to the usual load. Does nothing to a table that
  // has entries or an index already.
  void ReserveDense(size_type count) {
    if (capacity_ != 0 || count == 0) return;
    size_type capacity = kFirstCapacity;
    while (DenseLimit(capacity) < count) capacity *= 2;
    Rehash(capacity);
    grow_at_ = static_cast<uint32_t>(DenseLimit(capacity));
  }

 private:
  using SlotAllocator = typename std::allocator_traits<allocator_type>::template rebind_alloc<Slot>;
  using NodeAllocator = typename std::allocator_traits<allocator_type>::template rebind_alloc<Node>;
  using OverflowNodeAllocator =
      typename std::allocator_traits<allocator_type>::template rebind_alloc<OverflowNode>;
  static constexpr bool kValueTakesArena = item_table_detail::TakesArena<V>::value;
  static constexpr size_type kFirstCapacity = 8;
  // At most three entries for every four slots, so that searches stay short.
  static constexpr size_type kMaxLoadNumerator = 3;
  static constexpr size_type kMaxLoadDenominator = 4;
  // The most entries a dense index of `capacity` slots takes; at least one slot stays empty,
  // so a search always ends.
  static constexpr size_type DenseLimit(size_type capacity) { return capacity - capacity / 8; }

  static uint64_t IdKey(ItemId id) { return static_cast<uint32_t>(id); }
  static bool IsOverflow(const Node* node) { return (node->key & kOverflowBit) != 0; }
  static const std::string& OverflowName(const Node* node) {
    return static_cast<const OverflowNode*>(node)->name;
  }
  static const std::string& NameOf(const Node* node) {
    return IsOverflow(node) ? OverflowName(node) : ItemName(static_cast<ItemId>(node->key));
  }
  static uint64_t OverflowKey(std::string_view name) {
    return kOverflowBit | (StringHash()(name) >> 1);
  }
  // Ids are dense small numbers: multiplying spreads neighbours over the index.
  size_type Home(uint64_t key) const {
    return static_cast<size_type>((key * 0x9E3779B97F4A7C15ull) >> 32) & (capacity_ - 1);
  }

  iterator At(const Slot* slot) {
    return slot ? iterator(slot, slots_ + capacity_) : end();
  }
  const_iterator At(const Slot* slot) const {
    return slot ? const_iterator(slot, slots_ + capacity_) : end();
  }

  inline __attribute__((always_inline)) const Slot* FindSlot(ItemId id) const {
    if (capacity_ == 0) return nullptr;
    const uint64_t key = IdKey(id);
    const size_type mask = capacity_ - 1;
    for (size_type i = Home(key);; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (!slot.node) break;
      if (slot.node->key == key) return &slot;
    }
    return overflow_count_ == 0 ? nullptr : FindOverflowSlotOf(id);
  }

  // A name registered after a record kept it by its text is still found by its text.
  __attribute__((noinline)) const Slot* FindOverflowSlotOf(ItemId id) const {
    const std::string& name = ItemName(id);
    return FindOverflowSlot(name, OverflowKey(name));
  }

  const Slot* FindSlot(std::string_view name) const {
    const ItemId id = FindItemId(name);
    if (id != kNoItemId) return FindSlot(id);
    return overflow_count_ == 0 ? nullptr : FindOverflowSlot(name, OverflowKey(name));
  }

  const Slot* FindOverflowSlot(std::string_view name, uint64_t key) const {
    if (capacity_ == 0) return nullptr;
    const size_type mask = capacity_ - 1;
    for (size_type i = Home(key);; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (!slot.node) return nullptr;
      if (slot.node->key == key && OverflowName(slot.node) == name) return &slot;
    }
  }

  bool NeedsRoomForOneMore() const { return size_ >= grow_at_; }
  void GrowForOneMore() {
    if (NeedsRoomForOneMore()) Rehash(capacity_ ? capacity_ * 2 : kFirstCapacity);
  }

  template <typename... Args>
  Node* MakeNode(uint64_t key, Args&&... args) {
    NodeAllocator alloc(alloc_);
    Node* node = std::allocator_traits<NodeAllocator>::allocate(alloc, 1);
    node->key = key;
    node->next = nullptr;
    try {
      ConstructValue(&node->value, std::forward<Args>(args)...);
    } catch (...) {
      std::allocator_traits<NodeAllocator>::deallocate(alloc, node, 1);
      throw;
    }
    return node;
  }

  template <typename... Args>
  void ConstructValue(V* value, Args&&... args) {
    if constexpr (IsTextFromView<Args...>()) {
      ConstructText(value, std::string_view(args...));
    } else if constexpr (kValueTakesArena) {
      // A value that allocates (a list) takes the table's memory, not whatever arena is
      // current: a record made outside a request keeps its lists on the heap.
      ::new (static_cast<void*>(value))
          V(std::forward<Args>(args)..., typename V::allocator_type(alloc_));
    } else {
      ::new (static_cast<void*>(value)) V(std::forward<Args>(args)...);
    }
  }

  // Whether the value is a text made from one view of text (an item set from a request or
  // by a step).
  template <typename... Args>
  static constexpr bool IsTextFromView() {
    if constexpr (sizeof...(Args) != 1 || !std::is_same_v<V, std::string>) {
      return false;
    } else {
      return (std::is_same_v<std::decay_t<Args>, std::string_view> && ...);
    }
  }

  // Most texts are a few bytes long: made with a length fixed at compile time, their bytes
  // are copied by a move or two rather than by a call of memcpy.
  static void ConstructText(V* value, std::string_view text) {
    switch (text.size()) {
      case 0: return ConstructFixed<0>(value, text.data());
      case 1: return ConstructFixed<1>(value, text.data());
      case 2: return ConstructFixed<2>(value, text.data());
      case 3: return ConstructFixed<3>(value, text.data());
      case 4: return ConstructFixed<4>(value, text.data());
      case 5: return ConstructFixed<5>(value, text.data());
      case 6: return ConstructFixed<6>(value, text.data());
      case 7: return ConstructFixed<7>(value, text.data());
      case 8: return ConstructFixed<8>(value, text.data());
      default: ::new (static_cast<void*>(value)) V(text);
    }
  }
  template <std::size_t kLength>
  static void ConstructFixed(V* value, const char* text) {
    ::new (static_cast<void*>(value)) V(text, kLength);
  }

  template <typename... Args>
  V* Insert(ItemId id, Args&&... args) {
    GrowForOneMore();
    Node* node = MakeNode(IdKey(id), std::forward<Args>(args)...);
    Place(node);
    return &node->value;
  }

  template <typename... Args>
  V* InsertOverflow(std::string_view name, uint64_t key, Args&&... args) {
    GrowForOneMore();
    OverflowNodeAllocator alloc(alloc_);
    OverflowNode* node = std::allocator_traits<OverflowNodeAllocator>::allocate(alloc, 1);
    try {
      ::new (static_cast<void*>(&node->name)) std::string(name);
      try {
        ConstructValue(&node->value, std::forward<Args>(args)...);
      } catch (...) {
        node->name.~basic_string();
        throw;
      }
    } catch (...) {
      std::allocator_traits<OverflowNodeAllocator>::deallocate(alloc, node, 1);
      throw;
    }
    node->key = key;
    node->next = nullptr;
    Place(node);
    ++overflow_count_;
    return &node->value;
  }

  void Place(Node* node) { PlaceAt(EmptySlotFor(node->key), node); }
  // REQUIRES: `slot` is empty and on the probe path of the node's key.
  void PlaceAt(Slot* slot, Node* node) {
    slot->node = node;
    node->next = newest_;
    newest_ = node;
    ++size_;
  }

  // Takes `node` out of the chain. Entries are erased rarely (grouping never does), so the
  // walk to the one before it is cheaper overall than a second link in every node.
  void Unchain(const Node* node) {
    Node** link = &newest_;
    while (*link != node) link = &(*link)->next;
    *link = node->next;
  }

  // The empty slot where an entry of `key` goes. REQUIRES: a free slot exists.
  Slot* EmptySlotFor(uint64_t key) {
    const size_type mask = capacity_ - 1;
    size_type i = Home(key);
    while (slots_[i].node) i = (i + 1) & mask;
    return &slots_[i];
  }

  size_type EraseSlot(Slot* slot) {
    if (!slot) return 0;
    Unchain(slot->node);
    DestroyNode(slot->node);
    slot->node = nullptr;
    --size_;
    CloseGap(static_cast<size_type>(slot - slots_));
    return 1;
  }

  // After slot `gap` was emptied, moves later entries of its run back so that every entry
  // stays reachable from its home slot without crossing an empty one.
  void CloseGap(size_type gap) {
    const size_type mask = capacity_ - 1;
    for (size_type i = (gap + 1) & mask; slots_[i].node; i = (i + 1) & mask) {
      const size_type home = Home(slots_[i].node->key);
      // The entry may move into the gap when its home is not in the cyclic range (gap, i].
      const bool home_after_gap =
          gap <= i ? (gap < home && home <= i) : (gap < home || home <= i);
      if (home_after_gap) continue;
      slots_[gap] = slots_[i];
      slots_[i].node = nullptr;
      gap = i;
    }
  }

  void Rehash(size_type capacity) {
    SlotAllocator slot_alloc(alloc_);
    Slot* fresh = std::allocator_traits<SlotAllocator>::allocate(slot_alloc, capacity);
    for (size_type i = 0; i < capacity; ++i) fresh[i] = Slot{nullptr};
    Slot* old = slots_;
    const size_type old_capacity = capacity_;
    slots_ = fresh;
    capacity_ = static_cast<uint32_t>(capacity);
    grow_at_ = static_cast<uint32_t>(capacity / kMaxLoadDenominator * kMaxLoadNumerator);
    for (size_type i = 0; i < old_capacity; ++i) {
      if (old[i].node) *EmptySlotFor(old[i].node->key) = old[i];
    }
    if (old) std::allocator_traits<SlotAllocator>::deallocate(slot_alloc, old, old_capacity);
  }

  void DestroyNode(Node* node) {
    node->value.~V();
    if (IsOverflow(node)) {
      // An overflow entry's name is its own, made with it.
      OverflowNode* overflow = static_cast<OverflowNode*>(node);
      overflow->name.~basic_string();
      OverflowNodeAllocator alloc(alloc_);
      std::allocator_traits<OverflowNodeAllocator>::deallocate(alloc, overflow, 1);
      --overflow_count_;
      return;
    }
    NodeAllocator alloc(alloc_);
    std::allocator_traits<NodeAllocator>::deallocate(alloc, node, 1);
  }

  void CopyFrom(const ItemTable& other) {
    reserve(other.size_);
    for (size_type i = 0; i < other.capacity_; ++i) {
      const Node* node = other.slots_[i].node;
      if (!node) continue;
      if (IsOverflow(node)) {
        InsertOverflow(OverflowName(node), node->key, node->value);
      } else {
        Insert(static_cast<ItemId>(node->key), node->value);
      }
    }
  }

  // Takes `other`'s index and entries, leaving it empty. REQUIRES: this table holds nothing.
  void Take(ItemTable& other) {
    slots_ = std::exchange(other.slots_, nullptr);
    newest_ = std::exchange(other.newest_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
    overflow_count_ = std::exchange(other.overflow_count_, 0);
    grow_at_ = std::exchange(other.grow_at_, 0);
  }

  // Destroys every entry and gives the index back; the table is then empty.
  void Release() {
    if (!slots_) return;
    DestroyNodes();
    SlotAllocator slot_alloc(alloc_);
    std::allocator_traits<SlotAllocator>::deallocate(slot_alloc, slots_, capacity_);
    slots_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    overflow_count_ = 0;
    grow_at_ = 0;
  }

  // Destroys every entry by the chain; the index still points at them afterwards.
  void DestroyNodes() {
    Node* node = std::exchange(newest_, nullptr);
    if (alloc_.arena() == nullptr) {
      while (node) {
        Node* next = node->next;
        DestroyNode(node);
        node = next;
      }
      return;
    }
    // Arena memory comes back with the arena, so only what the entries hold themselves is
    // freed here; a record's teardown is mostly this walk.
    while (node) {
      Node* next = node->next;
      if (IsOverflow(node)) {
        static_cast<OverflowNode*>(node)->name.~basic_string();
        --overflow_count_;
      }
      node->value.~V();
      node = next;
    }
  }

  allocator_type alloc_;
  Slot* slots_ = nullptr;
  Node* newest_ = nullptr;  // head of the chain of every node
  // Counts of 32 bits: a record's table is far from four billion entries, and the smaller
  // table is felt in a request of many records.
  uint32_t capacity_ = 0;
  uint32_t size_ = 0;
  uint32_t overflow_count_ = 0;  // entries kept by their text
  uint32_t grow_at_ = 0;         // the size at which one more entry grows the index
};

}  // namespace tessel

#endif  // TESSEL_RECORD_ITEM_TABLE_H_
