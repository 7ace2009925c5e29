// A code list finds each code by its exact text however it is kept (packed in a word or, when
// empty or longer than a word, in its own map), through every growth of the list; a later value
// replaces an earlier one only when assigned; each code's value has an address of its own; and
// asking for a code's lines changes nothing.
#include "refdata/code_list.h"

#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tessel {
namespace {

using namespace std::string_literals;

// Codes of every length up to a word and past it, with bytes a word packing must keep apart.
std::string CodeNumber(int i) {
  const std::string shapes[] = {"", "A", "B1", "C12", "D123", "E12.3", "F1234X", "G12345Z",
                                "H1234567", "I12345678", "J1234567890123"};
  const std::string& shape = shapes[i % 11];
  return shape + std::to_string(i / 11);
}

TEST(CodeListTest, FindsEveryCodeThroughEachGrowthAndNoNeighbour) {
  CodeList list;
  constexpr int kCodes = 5000;
  for (int i = 0; i < kCodes; ++i) list.emplace(CodeNumber(i), i);
  list.emplace(""s, -7);
  list.emplace("Z\0"s, 8);
  list.emplace("\xFF\xFE"s, 9);
  ASSERT_EQ(list.size(), kCodes + 3u);
  for (int i = 0; i < kCodes; ++i) {
    const CodeList::Entry* entry = list.find(CodeNumber(i));
    ASSERT_NE(entry, list.end()) << CodeNumber(i);
    EXPECT_EQ(entry->second, i);
  }
  EXPECT_EQ(list.find(""s)->second, -7);
  EXPECT_EQ(list.find("Z\0"s)->second, 8);
  EXPECT_EQ(list.find("\xFF\xFE"s)->second, 9);
  const std::string strangers[] = {"a0"s,     "A0 "s,  " A0"s,        "A\0"s, "Z"s,    "Z\0\0"s,
                                   "\xFF"s,   "b10"s,  "H1234567999"s, "H123456"s,
                                   "I1234567"s, "J1234567890123"s, "D1230 "s, "K0"s};
  for (const std::string& stranger : strangers) {
    EXPECT_EQ(list.find(stranger), list.end()) << '"' << stranger << '"';
  }
}

TEST(CodeListTest, EmplaceKeepsTheFirstValueAndAssignReplacesIt) {
  const std::string codes[] = {"A01"s, "ABCDEFGH"s, "ABCDEFGHI"s, ""s};
  for (const std::string& code : codes) {
    SCOPED_TRACE('"' + code + '"');
    CodeList list;
    const auto [first, added] = list.emplace(code, 1);
    EXPECT_TRUE(added);
    const auto [again, added_again] = list.emplace(code, 2);
    EXPECT_FALSE(added_again);
    EXPECT_EQ(again, first);
    EXPECT_EQ(list.find(code)->second, 1);
    list.insert_or_assign(code, 3);
    EXPECT_EQ(list.find(code)->second, 3);
    EXPECT_EQ(list.size(), 1u);
  }
}

// A sum of distinct values tells codes apart by the address of their value, and a hint may be
// asked for any code of any list.
TEST(CodeListTest, ValuesHaveAddressesOfTheirOwnAndPrefetchChangesNothing) {
  CodeList empty;
  CodeList list;
  for (int i = 0; i < 300; ++i) list.insert_or_assign(CodeNumber(i), i % 3);
  std::set<const int32_t*> addresses;
  for (int i = 0; i < 300; ++i) {
    for (const CodeList* each : {&empty, &list}) each->Prefetch(CodeNumber(i));
    addresses.insert(&list.find(CodeNumber(i))->second);
  }
  EXPECT_EQ(addresses.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(list.find(CodeNumber(i))->second, i % 3);
  EXPECT_EQ(empty.find("A0"), empty.end());
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace tessel
