#include "record/string_hash.h"

#include <cstdint>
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

// The hash of a text is fixed: the tables' iteration orders, and so answers, follow from it.
// Whatever way the bytes past the last whole word are gathered, each lands in its own place,
// as a loop a byte at a time would put it; at every length, with high bytes and NULs.
TEST(StringHashTest, TailTakesEachByteInItsPlace) {
  for (std::size_t n = 0; n <= 24; ++n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(i % 3 == 0 ? 0xF0 + i : i);
    const std::size_t whole = n - n % 8;
    uint64_t tail = 0;
    for (std::size_t i = whole; i < n; ++i) {
      tail |= static_cast<uint64_t>(static_cast<uint8_t>(text[i])) << (8 * (i - whole));
    }
    EXPECT_EQ(BytesAsWord(text.data() + whole, n - whole), tail) << n;
  }
}

}  // namespace
}  // namespace tessel
