#include "method/wide_text_set.h"

#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

using namespace std::string_literals;

// Texts of every length the set packs, either side of the eight bytes that split the two
// words, and texts that differ only where packing could lose them (order, a trailing NUL, a
// byte of 0x80 and above, the first or last byte of either word, one byte too long), are
// found exactly as in the strings they were made from.
TEST(WideTextSetTest, FindsWhatTheTextsHoldAndNothingElse) {
  const ValidationList texts = {
      ""s,         "A"s,          "ABC"s,          "ABCDEFG"s,       "ABCDEFGH"s,
      "ABCDEFGHI"s, "ABCDEFGHIJK"s, "ABCDEFGHIJKLMN"s, "ABCDEFGHIJKLMNO"s, "ABCDEFGH\0"s,
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"s, "I29X49"s, "Z1\0X"s};
  WideTextSet set;
  ASSERT_TRUE(set.Assign(texts));
  const std::string probes[] = {
      ""s,           "A"s,            "B"s,             "ABC"s,            "ACB"s,
      "ABCDEFG"s,    "ABCDEFGH"s,     "BBCDEFGH"s,      "ABCDEFGX"s,       "ABCDEFGHI"s,
      "ABCDEFGHX"s,  "XBCDEFGHI"s,    "ABCDEFGHIJK"s,   "ABCDEFGHIJL"s,    "ABCDEFGHIJKLMN"s,
      "ABCDEFGHIJKLMO"s, "ABCDEFGHIJKLMNO"s, "ABCDEFGHIJKLMNP"s, "ABCDEFGHIJKLMNOP"s,
      "ABCDEFGH\0"s, "ABCDEFGH\0\0"s, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"s,
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA8"s, "I29X49"s, "I29X4"s, "Z1\0X"s, "Z1X"s};
  for (const std::string& probe : probes) {
    EXPECT_EQ(set.contains(probe), texts.contains(probe)) << '"' << probe << '"';
  }
}

// A list of the size of a full diagnosis list, codes of five to ten bytes that differ in
// their last bytes only, so that many share a run of slots. Each code is found, and codes one
// step off are not.
TEST(WideTextSetTest, FindsEveryCodeOfALargeListAndNoNeighbour) {
  ValidationList texts;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    for (int number = 0; number < 1000; number += 3) {
      texts.insert(letter + std::to_string(number) + "X");
      texts.insert(letter + std::string("LONG") + std::to_string(number * 7) + "X");
    }
  }
  WideTextSet set;
  ASSERT_TRUE(set.Assign(texts));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    for (int number = 0; number < 1001; ++number) {
      for (const std::string& probe :
           {letter + std::to_string(number) + "X", letter + std::string("LONG") +
                                                       std::to_string(number * 7) + "X"}) {
        ASSERT_EQ(set.contains(probe), texts.contains(probe)) << probe;
      }
    }
  }
}

TEST(WideTextSetTest, AnEmptySetHoldsNothing) {
  WideTextSet unassigned;
  EXPECT_FALSE(unassigned.contains(""));
  WideTextSet set;
  ASSERT_TRUE(set.Assign(ValidationList{}));
  for (const char* probe : {"", "A", "ABCDEFGHIJKLMNO"}) {
    EXPECT_FALSE(set.contains(probe)) << probe;
  }
}

TEST(WideTextSetTest, RefusesATextLongerThanItPacks) {
  WideTextSet set;
  ASSERT_TRUE(set.Assign(ValidationList{"A", "ABCDEFGHIJ"}));
  EXPECT_FALSE(set.Assign(ValidationList{"A", "ABCDEFGHIJKLMNOP"}));
  EXPECT_FALSE(set.contains("A"));  // left empty, not half made
}

}  // namespace
}  // namespace tessel
