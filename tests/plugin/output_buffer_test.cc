#include "plugin/output_buffer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessel {
namespace {

// Putting a text in one piece stores and counts what putting it byte by byte does, for every
// length a short copy treats apart and for a buffer that ends before, inside or after it; no
// byte past the capacity is touched.
TEST(OutputBufferTest, PutOfATextIsPutOfEachByte) {
  std::string source;
  for (int i = 0; i < 40; ++i) source.push_back(static_cast<char>('A' + i));
  const std::size_t offsets[] = {0, 3};
  for (std::size_t length = 0; length <= source.size(); ++length) {
    const std::string text = source.substr(0, length);
    for (std::size_t offset : offsets) {
      for (std::size_t capacity : {std::size_t{0}, std::size_t{2}, offset + length / 2,
                                   offset + length, std::size_t{64}}) {
        std::vector<char> whole(capacity + 8, '#');
        std::vector<char> bytes(capacity + 8, '#');
        OutputBuffer out_whole(whole.data(), capacity);
        OutputBuffer out_bytes(bytes.data(), capacity);
        for (std::size_t i = 0; i < offset; ++i) {
          out_whole.Put('.');
          out_bytes.Put('.');
        }
        out_whole.Put(text);
        for (char c : text) out_bytes.Put(c);
        EXPECT_EQ(out_whole.position(), out_bytes.position());
        EXPECT_EQ(whole, bytes) << "length " << length << ", capacity " << capacity;
      }
    }
  }
}

}  // namespace
}  // namespace tessel
