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

TEST(ShortTextSetTest, RefusesATextLongerThanItPacks) {
  ShortTextSet set;
  ASSERT_TRUE(set.Assign(ValidationList{"A", "B"}));
  EXPECT_FALSE(set.Assign(ValidationList{"A", "ABCDEFGH"}));
  EXPECT_FALSE(set.contains("A"));  // left empty, not half made
}

}  // namespace
}  // namespace tessel
