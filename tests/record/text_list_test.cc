#include "record/text_list.h"

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "record/request_arena.h"
#include "record/text_store.h"

namespace tessel {
namespace {

std::vector<std::string> Contents(const TextList& list) {
  std::vector<std::string> contents;
  for (const Text& code : list) contents.push_back(code.str());
  return contents;
}

// Every way of changing a list, against a vector of strings as the model, on the heap and in
// an arena, with codes of every copy width and codes taken from the list itself.
TEST(TextListTest, BehavesAsAVectorOfStrings) {
  RequestArena arena;
  for (const bool in_arena : {false, true}) {
    SCOPED_TRACE(in_arena ? "in an arena" : "on the heap");
    RequestArenaScope scope(in_arena ? &arena : nullptr);
    TextList list;
    TextList other = {"A", "BB", "CCCC"};
    std::vector<std::string> model;
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
      const std::string code = std::string(random() % 20, static_cast<char>('a' + step % 26));
      const std::size_t at = model.empty() ? 0 : random() % model.size();
      switch (random() % 7) {
        case 0:
        case 1:
          list.push_back(code);
          model.push_back(code);
          break;
        case 2:
          if (model.empty()) break;
          list.push_back(list[at]);  // grows past its room while `code` lies in it
          model.push_back(model[at]);
          break;
        case 3:
          if (model.empty()) break;
          list.Set(at, list[at].substr(list[at].empty() ? 0 : 1));
          model[at] = model[at].substr(model[at].empty() ? 0 : 1);
          break;
        case 4:
          list.insert(list.begin() + at, other);
          model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), {"A", "BB", "CCCC"});
          break;
        case 5:
          if (model.empty()) break;
          list.erase(list.begin() + at);
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 6:
          list.AppendFrom(other, step % 3);
          model.push_back(Contents(other)[step % 3]);
          break;
      }
      if (model.size() > 200) {
        list.resize(10);
        model.resize(10);
      }
      ASSERT_EQ(Contents(list), model) << "step " << step;
    }
  }
}

// A copy in the request's arena shares its source's bytes; a copy on the heap, an assignment
// to a heap list or a list given lasting bytes outside them keeps its own, and outlives the
// arena's reuse.
TEST(TextListTest, CopiesShareBytesOnlyWithinOneArena) {
  static const char kLasting[] = "W371";
  RequestArena arena;
  TextList assigned;
  std::optional<TextList> copied;
  {
    RequestArenaScope scope(&arena);
    TextList source;
    source.push_back(std::string("I219"));
    source.push_back(LastingText{kLasting});
    EXPECT_EQ(source[1].data(), kLasting);
    TextList inside(source);
    EXPECT_EQ(inside[0].data(), source[0].data());
    EXPECT_EQ(inside[1].data(), kLasting);
    assigned = source;
    RequestArenaScope nested(nullptr);
    copied.emplace(source);
    EXPECT_NE((*copied)[0].data(), source[0].data());
    EXPECT_NE((*copied)[1].data(), kLasting);
  }
  {
    RequestArenaScope scope(&arena);
    TextList next;
    for (int i = 0; i < 200; ++i) next.push_back(std::string(40, 'x'));
  }
  EXPECT_EQ(assigned, (TextList{"I219", "W371"}));
  EXPECT_EQ(*copied, (TextList{"I219", "W371"}));
}

}  // namespace
}  // namespace tessel
