// The code lists and trigger tables find a code by its exact text whatever its length: keys of
// up to eight bytes are hashed by whole loads that overlap, longer ones as any text, and a
// key differing from a listed one in a single byte, or only in length, is not found.
#include "refdata/code_hash.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "refdata/reference_data.h"

namespace tessel {
namespace {

using namespace std::string_literals;

TEST(CodeHashTest, AListFindsEachCodeOfEveryLengthAndNoNeighbour) {
  const std::string keys[] = {""s,         "A"s,         "AB"s,         "ABC"s,
                              "ABCD"s,     "ABCDE"s,     "ABCDEF"s,     "ABCDEFG"s,
                              "ABCDEFGH"s, "ABCDEFGHI"s, "ABCDEFGHIJKL"s, "A\0"s,
                              "\0A"s,      "\xC3\xA9"s,  "Z1\0X"s};
  CodeList list;
  int32_t value = 0;
  for (const std::string& key : keys) list.emplace(key, value++);
  value = 0;
  for (const std::string& key : keys) {
    EXPECT_EQ(CodeHash()(key), CodeHash()(std::string_view(key))) << '"' << key << '"';
    const auto found = list.find(std::string_view(key));
    ASSERT_NE(found, list.end()) << '"' << key << '"';
    EXPECT_EQ(found->second, value++);
  }
  const std::string strangers[] = {"B"s,         "BA"s,        "ABD"s,      "ABCE"s,
                                   "XBCDE"s,     "ABCDEFGX"s,  "ABCDEFGHX"s, "ABCDEFGHIJKM"s,
                                   "A\0\0"s,     "\0"s,        "A "s,       "\xC3\xA8"s,
                                   "Z1X"s,       "abcd"s};
  for (const std::string& stranger : strangers) {
    EXPECT_EQ(list.find(std::string_view(stranger)), list.end()) << '"' << stranger << '"';
  }
}

}  // namespace
}  // namespace tessel
