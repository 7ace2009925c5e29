#include "record/request_arena.h"

#include <algorithm>

namespace tessel {

RequestArena* RequestArena::current_ = nullptr;

void RequestArena::NextBlock(std::size_t bytes) {
  // The blocks kept from earlier requests come first; a request that outgrows them gets a new
  // one, twice the last, so that a large request takes few blocks.
  if (in_use_ == blocks_.size() || blocks_[in_use_].size < bytes) {
    std::size_t size = blocks_.empty() ? kFirstBlock : 2 * blocks_.back().size;
    size = std::max(size, bytes);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(in_use_),
                   Block{std::unique_ptr<char[]>(new char[size]), size});
  }
  Block& block = blocks_[in_use_++];
  next_ = block.bytes.get();
  left_ = block.size;
}

void RequestArena::Reset() {
  std::size_t kept = 0;
  std::size_t keep = 0;
  while (keep < blocks_.size() && kept + blocks_[keep].size <= kKeptBytes) {
    kept += blocks_[keep].size;
    ++keep;
  }
  blocks_.resize(std::max<std::size_t>(keep, blocks_.empty() ? 0 : 1));
  // The next request starts in the first block at once rather than asking for it.
  in_use_ = 0;
  next_ = nullptr;
  left_ = 0;
  if (!blocks_.empty()) {
    in_use_ = 1;
    next_ = blocks_[0].bytes.get();
    left_ = blocks_[0].size;
  }
}

}  // namespace tessel
