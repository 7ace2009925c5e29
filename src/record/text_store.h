// Where a record's table or list keeps the bytes of the texts it is given: in the request arena
// when the owner was made in one (given back with the arena), else in pieces of the heap that
// the store frees when its owner releases it. Nothing is freed text by text, so a text replaced
// keeps its bytes until then, and a view of them handed out earlier stays readable.
#ifndef TESSEL_RECORD_TEXT_STORE_H_
#define TESSEL_RECORD_TEXT_STORE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "record/request_arena.h"
#include "record/text.h"

namespace tessel {

// The bytes of a text that already last as long as the records of the request (the request's
// own text, read while its arena is current): a table or list of texts takes them as they are.
struct LastingText {
  std::string_view bytes;
};

// Copies `bytes` to `at` (room for them, apart from them) and returns the text there. Most
// texts are a few bytes long: they are moved in loads and stores that overlap rather than by a
// call of memcpy.
namespace text_store_detail {
// REQUIRES: sizeof(Word) <= n <= 2 * sizeof(Word).
template <typename Word>
inline void CopyOverlapping(char* at, const char* from, std::size_t n) {
  Word head, tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
  std::memcpy(at, &head, sizeof(Word));
  std::memcpy(at + n - sizeof(Word), &tail, sizeof(Word));
}
}  // namespace text_store_detail

inline __attribute__((always_inline)) Text CopyTextTo(char* at, std::string_view bytes) {
  const std::size_t n = bytes.size();
  const char* from = bytes.data();
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(at, from, n);
    } else {
      text_store_detail::CopyOverlapping<uint64_t>(at, from, n);
    }
  } else if (n >= 4) {
    text_store_detail::CopyOverlapping<uint32_t>(at, from, n);
  } else if (n > 0) {
    at[0] = from[0];
    at[n / 2] = from[n / 2];
    at[n - 1] = from[n - 1];
  }
  return Text::Of(std::string_view(at, n));
}

class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  ~TextStore() { Release(); }

  // A text of `bytes` that lasts until the arena is reset (`arena` not null) or until this
  // store is released. `bytes` may lie anywhere, in texts of this store included.
  Text Keep(RequestArena* arena, std::string_view bytes) {
    if (bytes.empty()) return Text();
    char* at = arena ? static_cast<char*>(arena->Allocate(bytes.size(), 1))
                     : KeepOnHeap(bytes.size());
    return CopyTextTo(at, bytes);
  }

  // Frees what was kept on the heap: no text of it may be read afterwards.
  void Release() {
    Piece* piece = std::exchange(pieces_, nullptr);
    while (piece) {
      Piece* next = piece->next;
      ::operator delete(piece);
      piece = next;
    }
  }
  // Takes what `other` keeps on the heap, besides what this store keeps.
  void Take(TextStore& other) {
    Piece** end = &pieces_;
    while (*end) end = &(*end)->next;
    *end = std::exchange(other.pieces_, nullptr);
  }

 private:
  struct Piece {
    Piece* next;
  };
  __attribute__((noinline)) char* KeepOnHeap(std::size_t size) {
    void* bytes = ::operator new(sizeof(Piece) + size);
    Piece* piece = static_cast<Piece*>(bytes);
    piece->next = pieces_;
    pieces_ = piece;
    return static_cast<char*>(bytes) + sizeof(Piece);
  }

  Piece* pieces_ = nullptr;
};

}  // namespace tessel

#endif  // TESSEL_RECORD_TEXT_STORE_H_
