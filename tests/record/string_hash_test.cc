#include "record/string_hash.h"

#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

// At every length up to past the inline compares, texts that differ in one byte (first, middle
// or last, to a NUL or a high byte) are told apart, the same text in another place is equal,
// and texts of different lengths are never equal; as string_view's own compare says.
TEST(StringEqualTest, AgreesWithCompareAtEveryLength) {
  const StringEqual equal;
  for (std::size_t n = 0; n <= 20; ++n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('A' + i);
    const std::string copy = text;
    EXPECT_TRUE(equal(text, copy)) << n;
    EXPECT_FALSE(equal(text, text + "X")) << n;
    for (std::size_t at : {std::size_t{0}, n / 2, n - 1}) {
      if (n == 0) break;
      for (char to : {'\0', '\xE9', 'Z'}) {
        std::string other = text;
        other[at] = to;
        EXPECT_EQ(equal(text, other), std::string_view(text) == other) << n << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace tessel
