// Memory for what one request builds: the nodes and bucket arrays of its records' item maps.
// Allocation bumps a pointer through blocks that are kept from one request to the next, and
// nothing is freed one by one, so that a request in the steady state neither allocates nor
// frees on the heap for its records, and tearing them down costs nothing.
//
// The arena of the request being answered is made current by a RequestArenaScope; a record
// map built while one is current takes its memory from it, any other from the heap. The
// owner resets the arena only once every record built in it is gone (REQUIRES). Not
// thread-safe: one request at a time, as the plug-in serves its host.
#ifndef TESSEL_RECORD_REQUEST_ARENA_H_
#define TESSEL_RECORD_REQUEST_ARENA_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace tessel {

class RequestArena {
 public:
  RequestArena() = default;
  RequestArena(const RequestArena&) = delete;
  RequestArena& operator=(const RequestArena&) = delete;

  // `bytes` aligned for any object, or to `align` (a power of two up to that of any object);
  // never nullptr (throws std::bad_alloc as new does). Sizes are rounded to eight bytes, so
  // that the small nodes of records do not each carry padding to sixteen.
  void* Allocate(std::size_t bytes, std::size_t align = kAlign) {
    bytes = (bytes + kGrain - 1) & ~(kGrain - 1);
    // Every size is a multiple of the grain and blocks start aligned for any object, so the
    // next free byte is always aligned to the grain: most pieces (nodes, texts) need no pad.
    std::size_t pad =
        align <= kGrain ? 0 : (~reinterpret_cast<std::uintptr_t>(next_) + 1) & (align - 1);
    if (pad + bytes > left_) {
      NextBlock(bytes);
      pad = 0;  // blocks start aligned for any object
    }
    char* at = next_ + pad;
    next_ = at + bytes;
    left_ -= pad + bytes;
    return at;
  }

  // Hands every block out again from the start. Blocks beyond kKeptBytes are given back, so
  // one huge request does not pin its memory for the rest of the run.
  // REQUIRES: nothing built in the arena is still alive.
  void Reset();

  // The arena of the request being answered, or nullptr.
  static RequestArena* Current() { return current_; }

 private:
  friend class RequestArenaScope;
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  static constexpr std::size_t kGrain = 8;
  static constexpr std::size_t kFirstBlock = 64 * 1024;
  static constexpr std::size_t kKeptBytes = 4 * 1024 * 1024;

  void NextBlock(std::size_t bytes);

  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };
  std::vector<Block> blocks_;
  std::size_t in_use_ = 0;  // blocks_[0 .. in_use_) have been handed out since the reset
  char* next_ = nullptr;
  std::size_t left_ = 0;

  static RequestArena* current_;
};

// Makes `arena` current for its lifetime (nullptr: none, so records go to the heap) and resets
// it on the way out, after everything declared later in the same scope (the request's
// records) is gone.
class RequestArenaScope {
 public:
  explicit RequestArenaScope(RequestArena* arena) : arena_(arena), outer_(RequestArena::current_) {
    RequestArena::current_ = arena;
  }
  ~RequestArenaScope() {
    RequestArena::current_ = outer_;
    if (arena_) arena_->Reset();
  }
  RequestArenaScope(const RequestArenaScope&) = delete;
  RequestArenaScope& operator=(const RequestArenaScope&) = delete;

 private:
  RequestArena* arena_;
  RequestArena* outer_;
};

// A standard allocator over the current arena, or the heap when none is current as the
// container is made. A copy of a container takes the arena current at the copy, so a record
// copied out of a request never points into its arena.
template <typename T>
class ArenaAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  ArenaAllocator() : arena_(RequestArena::Current()) {}
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena()) {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    if (arena_) return static_cast<T*>(arena_->Allocate(n * sizeof(T), alignof(T)));
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) {
    if (!arena_) ::operator delete(p);
  }
  ArenaAllocator select_on_container_copy_construction() const { return ArenaAllocator(); }

  RequestArena* arena() const { return arena_; }
  template <typename U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return arena_ == other.arena();
  }
  template <typename U>
  bool operator!=(const ArenaAllocator<U>& other) const {
    return arena_ != other.arena();
  }

 private:
  RequestArena* arena_;
};

}  // namespace tessel

#endif  // TESSEL_RECORD_REQUEST_ARENA_H_
