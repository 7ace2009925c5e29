// A list item's codes: an array of texts (text.h) whose bytes the list keeps as a table of
// items does (text_store.h), in the request arena of the list's allocator or on the heap. A
// code given as a view is copied; one given as LastingText is kept as a view. A copy of a list
// made in the same arena as its source shares the source's bytes (they last for the request
// either way); any other copy has its own, so a list copied out of a request never points into
// its arena.
//
// Read as a std::vector of texts is. Codes change only through the list (Set, push_back,
// erase...), so that no code is ever made to point at bytes that do not last. Growing moves
// the texts, not their bytes: a view of a code's bytes stays valid, a reference to the code
// itself does not. Not thread-safe.
#ifndef TESSEL_RECORD_TEXT_LIST_H_
#define TESSEL_RECORD_TEXT_LIST_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <ostream>
#include <string_view>
#include <utility>

#include "record/request_arena.h"
#include "record/text.h"
#include "record/text_store.h"

namespace tessel {

class TextList {
 public:
  using value_type = Text;
  using allocator_type = ArenaAllocator<Text>;
  using size_type = std::size_t;
  using const_iterator = const Text*;
  using iterator = const Text*;
  using const_reference = const Text&;
  using reference = const Text&;

  TextList() = default;
  explicit TextList(const allocator_type& alloc) : alloc_(alloc) {}
  TextList(std::initializer_list<std::string_view> codes) {
    reserve(codes.size());
    for (std::string_view code : codes) push_back(code);
  }
  // A copy takes the arena current at the copy (see ArenaAllocator), or the one given.
  TextList(const TextList& other)
      : alloc_(other.alloc_.select_on_container_copy_construction()) {
    CopyFrom(other);
  }
  TextList(const TextList& other, const allocator_type& alloc) : alloc_(alloc) { CopyFrom(other); }
  TextList(TextList&& other) noexcept : alloc_(other.alloc_) { Take(other); }
  TextList(TextList&& other, const allocator_type& alloc) : alloc_(alloc) {
    if (alloc_ == other.alloc_) {
      Take(other);
    } else {
      CopyFrom(other);
    }
  }
  TextList& operator=(const TextList& other) {
    if (this != &other) {
      size_ = 0;
      CopyFrom(other);
    }
    return *this;
  }
  TextList& operator=(TextList&& other) noexcept {
    if (this != &other) {
      Release();
      alloc_ = other.alloc_;
      Take(other);
    }
    return *this;
  }
  ~TextList() { Release(); }

  allocator_type get_allocator() const { return alloc_; }
  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_type capacity() const { return capacity_; }
  const Text* data() const { return texts_; }
  const Text* begin() const { return texts_; }
  const Text* end() const { return texts_ + size_; }
  const Text& operator[](size_type i) const { return texts_[i]; }
  const Text& front() const { return texts_[0]; }
  const Text& back() const { return texts_[size_ - 1]; }

  void reserve(size_type count) {
    if (count > capacity_) Grow(count);
  }
  void clear() { size_ = 0; }
  // New codes are empty.
  void resize(size_type count) {
    reserve(count);
    for (size_type i = size_; i < count; ++i) texts_[i] = Text();
    size_ = static_cast<uint32_t>(count);
  }
  void pop_back() { --size_; }
  // The list becomes copies of the given codes.
  void assign(size_type count, std::string_view code) {
    clear();
    reserve(count);
    for (size_type i = 0; i < count; ++i) push_back(code);
  }
  template <typename Iterator>
  void assign(Iterator first, Iterator last) {
    clear();
    for (; first != last; ++first) push_back(std::string_view(*first));
  }

  // Appends a copy of `code`, which may lie in this list.
  void push_back(std::string_view code) {
    const Text kept = store_.Keep(alloc_.arena(), code);
    Append(kept);
  }
  void push_back(LastingText code) { Append(Text::Of(code.bytes)); }
  void emplace_back() { Append(Text()); }
  void emplace_back(std::string_view code) { push_back(code); }

  // Inserts the codes of `from` (not this list) before `at`: as views when both lists are in
  // one arena, since the bytes last for the request either way, else as copies.
  void insert(const Text* at, const TextList& from) {
    const size_type count = from.size_;
    if (count == 0) return;
    const size_type index = static_cast<size_type>(at - texts_);
    reserve(size_ + count);
    Text* place = texts_ + index;
    std::memmove(static_cast<void*>(place + count), place, (size_ - index) * sizeof(Text));
    const bool share = SharesBytesWith(from);
    for (size_type i = 0; i < count; ++i) {
      place[i] = share ? from.texts_[i] : store_.Keep(alloc_.arena(), from.texts_[i]);
    }
    size_ += static_cast<uint32_t>(count);
  }
  // Appends code `i` of `from`, shared or copied as insert does.
  void AppendFrom(const TextList& from, size_type i) {
    Append(SharesBytesWith(from) ? from.texts_[i] : store_.Keep(alloc_.arena(), from.texts_[i]));
  }

  // Sets code `i` to a copy of `code`, which may lie in this list.
  void Set(size_type i, std::string_view code) { texts_[i] = store_.Keep(alloc_.arena(), code); }
  void Set(size_type i, LastingText code) { texts_[i] = Text::Of(code.bytes); }

  // Removes the codes of [first, last); returns where the codes after them now stand.
  const Text* erase(const Text* first, const Text* last) {
    Text* to = texts_ + (first - texts_);
    const Text* from = last;
    const Text* stop = end();
    while (from != stop) *to++ = *from++;
    size_ -= static_cast<uint32_t>(last - first);
    return first;
  }
  const Text* erase(const Text* at) { return erase(at, at + 1); }

  friend bool operator==(const TextList& a, const TextList& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(const TextList& a, const TextList& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& out, const TextList& list) {
    out << '{';
    for (size_type i = 0; i < list.size_; ++i) out << (i ? ", \"" : "\"") << list[i] << '"';
    return out << '}';
  }

 private:
  void Append(Text text) {
    if (size_ == capacity_) Grow(capacity_ ? 2 * size_type{capacity_} : kFirstCapacity);
    texts_[size_++] = text;
  }
  __attribute__((noinline)) void Grow(size_type count) {
    // Counts are kept in 32 bits: a list is far from four billion codes, and the smaller list
    // is felt in a request of many records.
    if (count > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    Text* fresh = alloc_.allocate(count);
    if (size_ != 0) std::memcpy(static_cast<void*>(fresh), texts_, size_ * sizeof(Text));
    if (texts_) alloc_.deallocate(texts_, capacity_);
    texts_ = fresh;
    capacity_ = static_cast<uint32_t>(count);
  }
  bool SharesBytesWith(const TextList& other) const {
    return alloc_.arena() != nullptr && alloc_ == other.alloc_;
  }
  // Appends `other`'s codes: as views when both lists are in one arena, else as copies.
  void CopyFrom(const TextList& other) {
    reserve(size_ + other.size_);
    const bool share = SharesBytesWith(other);
    for (const Text& text : other) {
      texts_[size_++] = share ? text : store_.Keep(alloc_.arena(), text);
    }
  }
  // REQUIRES: this list holds nothing of its own.
  void Take(TextList& other) {
    texts_ = std::exchange(other.texts_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    store_.Take(other.store_);
  }
  void Release() {
    if (texts_) alloc_.deallocate(texts_, capacity_);
    texts_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    store_.Release();
  }

  static constexpr size_type kFirstCapacity = 4;

  allocator_type alloc_;
  Text* texts_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  TextStore store_;
};

}  // namespace tessel

#endif  // TESSEL_RECORD_TEXT_LIST_H_
