// The table of a record's items or lists, keyed by item id (item_registry.h). Made for what a
// record is: a few dozen items, looked up far more often than added, within one request. A
// search by id probes one array of node pointers and compares ids, with no hash of a name
// and no text compared; a search by name first takes the name's id from the registry. A name
// without an id (one only a request brings) is kept by its text in the same array: that is the
// overflow path, slower, and taken only by such names. A table may be kept without that array
// while it is small (KeepUnindexed), for records made by the thousand in one request; it is
// then searched along the chain of its entries.
//
// Each entry is a node of its own, so a reference to a value stays valid while other entries
// are added (grouping steps rely on this). Iteration gives (name, value) pairs of references
// in no particular order; a node holds no name of its own but the one a request brought, since
// a registered name is found from the id. Nodes and index come from the allocator, the request
// arena when one was current as the table was made (see request_arena.h). Not thread-safe.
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
#include "record/text.h"
#include "record/text_store.h"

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
  // key: the id for a registered name; kOverflowBit and the name's hash for another (ids
  // stay below that bit: the registry holds far fewer names). The
  // index holds only pointers to nodes, so that it is half the size it would be with the keys
  // beside them; a probe reads the node's key, and the first probe nearly always finds it.
  // The nodes are also chained, newest first, so that tearing a table down visits its entries
  // alone rather than every slot of an index sized for the items grouping may add.
  // The key sits beside the link, where a value of four-byte alignment (a Text) packs in
  // after it: a node of a text is 24 bytes.
  struct Node {
    Node* next;  // the entry made before this one that is still in the table, or nullptr
    uint32_t key;
    V value;
  };
  // The node of a name that has no id carries the name's text after its value.
  struct OverflowNode : Node {
    std::string name;
  };
  struct Slot {
    Node* node;  // nullptr: empty
  };
  static constexpr uint32_t kOverflowBit = uint32_t{1} << 31;

  template <bool kConst>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type =
        std::conditional_t<kConst, ItemTable::const_value_type, ItemTable::value_type>;
    using difference_type = std::ptrdiff_t;
    // The pair is made on the way, so it is handed out by value, and `->` holds one.
    using reference = value_type;
    struct pointer {
      value_type pair;
      const value_type* operator->() const { return &pair; }
    };

    Iterator() = default;
    explicit Iterator(Node* at) : at_(at) {}
    operator Iterator<true>() const { return Iterator<true>(at_); }

    reference operator*() const { return reference(NameOf(at_), at_->value); }
    pointer operator->() const { return pointer{**this}; }
    Iterator& operator++() {
      at_ = at_->next;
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
    Node* at_ = nullptr;  // nullptr: the end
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

  // Iteration follows the chain of entries, newest first.
  iterator begin() { return iterator(newest_); }
  iterator end() { return iterator(nullptr); }
  const_iterator begin() const { return const_iterator(newest_); }
  const_iterator end() const { return const_iterator(nullptr); }

  // The value of `id` or of `name`, or nullptr.
  V* Find(ItemId id) {
    Node* node = FindNode(id);
    return node ? &node->value : nullptr;
  }
  const V* Find(ItemId id) const {
    const Node* node = FindNode(id);
    return node ? &node->value : nullptr;
  }
  V* Find(std::string_view name) {
    Node* node = FindNode(name);
    return node ? &node->value : nullptr;
  }
  const V* Find(std::string_view name) const {
    const Node* node = FindNode(name);
    return node ? &node->value : nullptr;
  }

  iterator find(std::string_view name) { return iterator(FindNode(name)); }
  const_iterator find(std::string_view name) const { return const_iterator(FindNode(name)); }
  size_type count(std::string_view name) const { return FindNode(name) ? 1 : 0; }

  // Inserts the item with a value made of `args` unless it is there; nothing is built then.
  // The bool is true when it inserted.
  template <typename... Args>
  std::pair<V*, bool> TryEmplace(ItemId id, Args&&... args) {
    if (capacity_ == 0) return {Insert(id, std::forward<Args>(args)...), true};
    // The search that misses ends at the empty slot where the entry goes, unless the index
    // must grow first; most items are added, not replaced, so that slot is taken at once.
    const uint32_t key = IdKey(id);
    const size_type mask = capacity_ - 1;
    size_type i = Home(key);
    for (;; i = (i + 1) & mask) {
      Node* node = slots_[i].node;
      if (!node) break;
      if (node->key == key) return {&node->value, false};
    }
    if (overflow_count_ != 0) {
      if (Node* node = FindOverflowNodeOf(id)) return {&node->value, false};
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
    const uint32_t key = OverflowKey(name);
    if (Node* node = FindOverflowNode(name, key)) return {&node->value, false};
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

  size_type erase(std::string_view name) { return EraseNode(FindNode(name)); }
  size_type erase(ItemId id) { return EraseNode(FindNode(id)); }

  void clear() {
    DestroyNodes();
    if (!Unindexed()) {
      for (size_type i = 0; i < capacity_; ++i) slots_[i].node = nullptr;
    }
    size_ = 0;
    overflow_count_ &= kUnindexedBit;
  }

  // Room for `count` entries without growing the index.
  void reserve(size_type count) {
    size_type capacity = kFirstCapacity;
    while (capacity * kMaxLoadNumerator < count * kMaxLoadDenominator) capacity *= 2;
    if (capacity > capacity_) Rehash(capacity);
  }

  // Keeps the table without an index until it holds kMostUnindexed entries: a search then
  // follows the chain of entries. For tables made by the thousand in one request, where an
  // index would be a fifth of what the table takes; their searches take longer. Does nothing
  // to a table that has entries or an index already.
  void KeepUnindexed() {
    if (capacity_ != 0 || size_ != 0) return;
    // One empty slot that is never written stands for the index, and the bit beside the count
    // of overflow entries sends every search past it to the path that follows the chain: the
    // search of every other table is not touched. No size is below the size to grow at, so
    // every entry is made through Insert, which keeps it off the index.
    slots_ = &no_slot_;
    capacity_ = 1;
    grow_at_ = 0;
    overflow_count_ |= kUnindexedBit;
  }

  // A text of `bytes` that lasts as long as the table: the bytes copied into the table's
  // arena, or onto the heap for a table made outside a request (given back with the table).
  // `bytes` may lie in the table itself. Nothing is freed when a text is replaced.
  Text Keep(std::string_view bytes) { return store_.Keep(alloc_.arena(), bytes); }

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
  // Past this many entries a table kept without an index gets one, so that no search follows
  // a long chain.
  static constexpr uint32_t kMostUnindexed = 32;
  // Beside the count of overflow entries: the table is kept without an index.
  static constexpr uint32_t kUnindexedBit = uint32_t{1} << 31;
  bool Unindexed() const { return (overflow_count_ & kUnindexedBit) != 0; }

  static uint32_t IdKey(ItemId id) { return static_cast<uint32_t>(id); }
  static bool IsOverflow(const Node* node) { return (node->key & kOverflowBit) != 0; }
  static const std::string& OverflowName(const Node* node) {
    return static_cast<const OverflowNode*>(node)->name;
  }
  static const std::string& NameOf(const Node* node) {
    return IsOverflow(node) ? OverflowName(node) : ItemName(static_cast<ItemId>(node->key));
  }
  static uint32_t OverflowKey(std::string_view name) {
    return kOverflowBit | static_cast<uint32_t>(uint64_t{StringHash()(name)} >> 33);
  }
  // Ids are dense small numbers: multiplying spreads neighbours over the index.
  size_type Home(uint64_t key) const {
    return static_cast<size_type>((key * 0x9E3779B97F4A7C15ull) >> 32) & (capacity_ - 1);
  }

  // The node of `id`, or nullptr. A table kept without an index is searched along its chain
  // (on the way of overflow entries).
  inline __attribute__((always_inline)) Node* FindNode(ItemId id) const {
    if (capacity_ == 0) return nullptr;
    const uint32_t key = IdKey(id);
    const size_type mask = capacity_ - 1;
    for (size_type i = Home(key);; i = (i + 1) & mask) {
      Node* node = slots_[i].node;
      if (!node) break;
      if (node->key == key) return node;
    }
    return overflow_count_ == 0 ? nullptr : FindOverflowNodeOf(id);
  }

  // The search of `id` past the index: along the chain of a table kept without one, and by
  // its text for a name registered after a record kept it by its text.
  __attribute__((noinline)) Node* FindOverflowNodeOf(ItemId id) const {
    if (Unindexed()) {
      const uint32_t key = IdKey(id);
      for (Node* node = newest_; node; node = node->next) {
        if (node->key == key) return node;
      }
      if ((overflow_count_ & ~kUnindexedBit) == 0) return nullptr;
    }
    const std::string& name = ItemName(id);
    return FindOverflowNode(name, OverflowKey(name));
  }

  Node* FindNode(std::string_view name) const {
    const ItemId id = FindItemId(name);
    if (id != kNoItemId) return FindNode(id);
    return overflow_count_ == 0 ? nullptr : FindOverflowNode(name, OverflowKey(name));
  }

  Node* FindOverflowNode(std::string_view name, uint32_t key) const {
    if (capacity_ == 0) return nullptr;
    if (Unindexed()) {
      for (Node* node = newest_; node; node = node->next) {
        if (node->key == key && OverflowName(node) == name) return node;
      }
      return nullptr;
    }
    const size_type mask = capacity_ - 1;
    for (size_type i = Home(key);; i = (i + 1) & mask) {
      Node* node = slots_[i].node;
      if (!node) return nullptr;
      if (node->key == key && OverflowName(node) == name) return node;
    }
  }

  bool NeedsRoomForOneMore() const { return size_ >= grow_at_; }
  void GrowForOneMore() {
    if (NeedsRoomForOneMore()) GrowIndex();
  }
  // Kept out of line, so that the searches and insertions it is called from stay small.
  __attribute__((noinline)) void GrowIndex() {
    if (Unindexed()) {
      if (size_ < kMostUnindexed) return;
      // Room for what it holds and one more at the usual load.
      size_type capacity = kFirstCapacity;
      while (capacity / kMaxLoadDenominator * kMaxLoadNumerator <= size_) capacity *= 2;
      Rehash(capacity);
      return;
    }
    Rehash(capacity_ ? capacity_ * 2 : kFirstCapacity);
  }

  template <typename... Args>
  Node* MakeNode(uint32_t key, Args&&... args) {
    if constexpr (IsTextToKeep<Args...>()) {
      if (RequestArena* arena = alloc_.arena()) {
        return MakeTextNode(arena, key, std::string_view(args...));
      }
    }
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
    if constexpr (std::is_same_v<V, Text>) {
      ::new (static_cast<void*>(value)) Text(MakeText(std::forward<Args>(args)...));
    } else if constexpr (kValueTakesArena) {
      // A value that allocates (a list) takes the table's memory, not whatever arena is
      // current: a record made outside a request keeps its lists on the heap.
      ::new (static_cast<void*>(value))
          V(std::forward<Args>(args)..., typename V::allocator_type(alloc_));
    } else {
      ::new (static_cast<void*>(value)) V(std::forward<Args>(args)...);
    }
  }

  // Whether the value is a text whose bytes the table keeps a copy of.
  template <typename... Args>
  static constexpr bool IsTextToKeep() {
    if constexpr (sizeof...(Args) != 1 || !std::is_same_v<V, Text>) {
      return false;
    } else {
      return ((std::is_convertible_v<Args, std::string_view> &&
               !std::is_same_v<std::decay_t<Args>, LastingText>) &&
              ...);
    }
  }
  // In an arena, the node and the copy of its text's bytes are taken in one piece.
  static inline __attribute__((always_inline)) Node* MakeTextNode(RequestArena* arena,
                                                                  uint32_t key,
                                                                  std::string_view bytes) {
    char* at = static_cast<char*>(arena->Allocate(sizeof(Node) + bytes.size(), alignof(Node)));
    Node* node = reinterpret_cast<Node*>(at);
    node->key = key;
    node->next = nullptr;
    ::new (static_cast<void*>(&node->value)) Text(CopyTextTo(at + sizeof(Node), bytes));
    return node;
  }

  // A table of texts keeps its own copy of the bytes it is given, unless they last already.
  Text MakeText() { return Text(); }
  Text MakeText(LastingText lasting) { return Text::Of(lasting.bytes); }
  Text MakeText(std::string_view bytes) { return Keep(bytes); }

  template <typename... Args>
  V* Insert(ItemId id, Args&&... args) {
    GrowForOneMore();
    Node* node = MakeNode(IdKey(id), std::forward<Args>(args)...);
    Place(node);
    return &node->value;
  }

  template <typename... Args>
  V* InsertOverflow(std::string_view name, uint32_t key, Args&&... args) {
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

  void Place(Node* node) {
    if (__builtin_expect(Unindexed(), 0)) {
      ChainUnindexed(node);
      return;
    }
    PlaceAt(EmptySlotFor(node->key), node);
  }
  __attribute__((noinline, cold)) void ChainUnindexed(Node* node) { Chain(node); }
  // REQUIRES: `slot` is empty and on the probe path of the node's key.
  void PlaceAt(Slot* slot, Node* node) {
    slot->node = node;
    Chain(node);
  }
  void Chain(Node* node) {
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
  Slot* EmptySlotFor(uint32_t key) {
    const size_type mask = capacity_ - 1;
    size_type i = Home(key);
    while (slots_[i].node) i = (i + 1) & mask;
    return &slots_[i];
  }

  size_type EraseNode(Node* node) {
    if (!node) return 0;
    Unchain(node);
    if (!Unindexed()) {
      const size_type mask = capacity_ - 1;
      size_type i = Home(node->key);
      while (slots_[i].node != node) i = (i + 1) & mask;
      slots_[i].node = nullptr;
      CloseGap(i);
    }
    DestroyNode(node);
    --size_;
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
    // A table kept without an index gets one: its slot was never its own.
    Slot* old = Unindexed() ? nullptr : slots_;
    const size_type old_capacity = capacity_;
    overflow_count_ &= ~kUnindexedBit;
    slots_ = fresh;
    capacity_ = static_cast<uint32_t>(capacity);
    grow_at_ = static_cast<uint32_t>(capacity / kMaxLoadDenominator * kMaxLoadNumerator);
    for (Node* node = newest_; node; node = node->next) EmptySlotFor(node->key)->node = node;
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
    for (const Node* node = other.newest_; node; node = node->next) {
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
    store_.Take(other.store_);
  }

  // Destroys every entry and gives the index back; the table is then empty.
  void Release() {
    store_.Release();
    if (!slots_) return;
    DestroyNodes();
    if (!Unindexed()) {
      SlotAllocator slot_alloc(alloc_);
      std::allocator_traits<SlotAllocator>::deallocate(slot_alloc, slots_, capacity_);
    }
    slots_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    overflow_count_ = 0;
    grow_at_ = 0;
  }

  // Destroys every entry by the chain; the index still points at them afterwards.
  void DestroyNodes() {
    Node* node = std::exchange(newest_, nullptr);
    // Entries that hold nothing of their own in an arena leave nothing to do.
    if (std::is_trivially_destructible_v<V> && alloc_.arena() != nullptr &&
        (overflow_count_ & ~kUnindexedBit) == 0) {
      return;
    }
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
  uint32_t overflow_count_ = 0;  // entries kept by their text, and kUnindexedBit
  uint32_t grow_at_ = 0;         // the size at which one more entry grows the index
  TextStore store_;  // the bytes of texts given to the table

  // The index of every table kept without one: never written.
  static inline Slot no_slot_{nullptr};
};

}  // namespace tessel

#endif  // TESSEL_RECORD_ITEM_TABLE_H_
