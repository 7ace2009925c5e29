#include "record/request_arena.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "record/data_record.h"

namespace tessel {
namespace {

// The same items in every request: the second request is built in the memory of the first.
void BuildRequest(RequestArena* arena, const void** first_node) {
  RequestArenaScope scope(arena);
  DataRecord record;
  record.items.reserve(48);
  record.SetItem("Age", "45");
  record.List("Diagnosis").push_back("I219");
  *first_node = &record.items.find("Age")->second;
  EXPECT_EQ(record.items.get_allocator().arena(), arena);
}

TEST(RequestArenaTest, RequestsReuseTheMemoryOfTheOneBefore) {
  RequestArena arena;
  const void* first = nullptr;
  const void* second = nullptr;
  BuildRequest(&arena, &first);
  BuildRequest(&arena, &second);
  EXPECT_EQ(first, second);
  EXPECT_EQ(RequestArena::Current(), nullptr);
}

// Records that outlive a request never point into its arena: made outside, assigned out, or
// copied while no arena is current, they keep the heap.
TEST(RequestArenaTest, RecordsOutsideARequestKeepTheHeap) {
  RequestArena arena;
  DataRecord before;
  before.SetItem("SEX", "1");
  DataRecord assigned;
  std::optional<DataRecord> copied;
  {
    RequestArenaScope scope(&arena);
    DataRecord inside;
    inside.SetItem("HRG", "EB10A");
    inside.List("UnbundledHRG") = {"XD01Z", "XD02Z"};
    before.SetItem("Age", "7");  // grows heap maps while an arena is current
    before.List("Diagnosis").push_back("I219");
    assigned = inside;
    RequestArenaScope nested(nullptr);
    copied.emplace(inside);
  }
  // Overwrite whatever the arena handed out, as the next request would.
  {
    RequestArenaScope scope(&arena);
    DataRecord next;
    for (int i = 0; i < 200; ++i) next.SetItem("Item" + std::to_string(i), std::string(40, 'x'));
  }
  EXPECT_EQ(before.ItemText("SEX"), "1");
  EXPECT_EQ(before.ItemText("Age"), "7");
  EXPECT_EQ(before.items.get_allocator().arena(), nullptr);
  EXPECT_EQ(*before.FindList("Diagnosis"), StringList{"I219"});
  EXPECT_EQ(before.FindList("Diagnosis")->get_allocator().arena(), nullptr);
  EXPECT_EQ(assigned.FindList("UnbundledHRG")->get_allocator().arena(), nullptr);
  EXPECT_EQ(assigned.ItemText("HRG"), "EB10A");
  EXPECT_EQ(assigned.items.get_allocator().arena(), nullptr);
  EXPECT_EQ(copied->ItemText("HRG"), "EB10A");
  EXPECT_EQ(*copied->FindList("UnbundledHRG"), (StringList{"XD01Z", "XD02Z"}));
  EXPECT_EQ(copied->items.get_allocator().arena(), nullptr);
}

// One request far larger than the rest gets blocks of its own, which go back to the heap
// after it; the allocations of a request are aligned for any object and never overlap.
TEST(RequestArenaTest, HugeRequestsAndOddSizes) {
  RequestArena arena;
  std::vector<char*> pieces;
  for (std::size_t size : {1u, 3u, 17u, 100000u, 5000000u, 8u}) {
    char* piece = static_cast<char*>(arena.Allocate(size));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % alignof(std::max_align_t), 0u);
    std::fill(piece, piece + size, static_cast<char>(pieces.size()));
    pieces.push_back(piece);
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i][0], static_cast<char>(i));
  arena.Reset();
  EXPECT_EQ(arena.Allocate(1), pieces[0]);
}

// Small pieces are packed at eight bytes, each still aligned as its type asks, whatever came
// before it; the default stays aligned for any object.
TEST(RequestArenaTest, PiecesAlignedAsAskedAndPacked) {
  RequestArena arena;
  struct Case {
    std::size_t bytes;
    std::size_t align;
  };
  const Case cases[] = {{1, 1}, {24, 8}, {4, 4}, {40, 8}, {8, 16}, {3, 1}, {16, 16}, {12, 4}};
  char* previous_end = nullptr;
  for (const Case& c : cases) {
    char* piece = static_cast<char*>(arena.Allocate(c.bytes, c.align));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % c.align, 0u) << c.bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % 8, 0u) << c.bytes;
    if (previous_end) {
      EXPECT_GE(piece, previous_end);
      EXPECT_LT(piece - previous_end, static_cast<std::ptrdiff_t>(c.align < 8 ? 8 : c.align));
    }
    std::fill(piece, piece + c.bytes, 'x');
    previous_end = piece + ((c.bytes + 7) / 8) * 8;
  }
  char* any = static_cast<char*>(arena.Allocate(5));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(any) % alignof(std::max_align_t), 0u);
}

}  // namespace
}  // namespace tessel
