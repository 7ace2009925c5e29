#include "method/short_text_set.h"

#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

using namespace std::string_literals;

// Every text of every length the set packs, and texts that differ only where packing could
// lose them (order, a trailing NUL, a byte of 0x80 and above, one byte too long), are found
// exactly as in the strings they were made from.
TEST(ShortTextSetTest, FindsWhatTheTextsHoldAndNothingElse) {
  const ValidationList texts = {""s,      "A"s,       "AB"s,     "ABC"s,  "ABCD"s, "ABCDE"s,
                                "ABCDEF"s, "ABCDEFG"s, "A\0"s,    "\xC3\xA9"s, "Z1\0X"s};
  ShortTextSet set;
  ASSERT_TRUE(set.Assign(texts));
  const std::string probes[] = {""s,      "A"s,       "AB"s,      "BA"s,       "ABC"s,
                                "ACB"s,    "ABCD"s,    "ABCE"s,    "ABCDE"s,    "ABCDF"s,
                                "ABCDEF"s, "ABCDEG"s,  "ABCDEFG"s, "BBCDEFG"s,  "ABCDEFGH"s,
                                "A\0"s,    "\0A"s,     "A\0\0"s,   "\xC3\xA9"s, "\xC3\xA8"s,
                                "Z1\0X"s,  "Z1X"s,     "a"s,       "ABCDEF "s};
  for (const std::string& probe : probes) {
    EXPECT_EQ(set.contains(probe), texts.contains(probe)) << '"' << probe << '"';
  }
}

// A list of the size of a diagnosis list: thousands of codes that differ in their last bytes
// only, so that many share a run of slots. Each code is found, and codes one step off are not.
TEST(ShortTextSetTest, FindsEveryCodeOfALargeListAndNoNeighbour) {
  ValidationList texts;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    for (int number = 0; number < 1000; number += 3) {
      texts.insert(letter + std::to_string(number));
    }
  }
  ShortTextSet set;
  ASSERT_TRUE(set.Assign(texts));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    for (int number = 0; number < 1001; ++number) {
      const std::string probe = letter + std::to_string(number);
      ASSERT_EQ(set.contains(probe), texts.contains(probe)) << probe;
    }
  }
}

TEST(ShortTextSetTest, AnEmptySetHoldsNothing) {
  ShortTextSet unassigned;
  EXPECT_FALSE(unassigned.contains(""));
  ShortTextSet set;
  ASSERT_TRUE(set.Assign(ValidationList{}));
  for (const char* probe : {"", "A", "ABCDEFG"}) EXPECT_FALSE(set.contains(probe)) << probe;
}

TEST(ShortTextSetTest, RefusesATextLongerThanItPacks) {
  ShortTextSet set;
  ASSERT_TRUE(set.Assign(ValidationList{"A", "B"}));
  EXPECT_FALSE(set.Assign(ValidationList{"A", "ABCDEFGH"}));
  EXPECT_FALSE(set.contains("A"));  // left empty, not half made
}

}  // namespace
}  // namespace tessel
