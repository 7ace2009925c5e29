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

// A text goes between quotes in one piece exactly when none of its bytes needs an escape, and
// so does a short one after a member's name: each byte that does (control bytes, quote,
// reverse solidus) and its neighbours that do not, at every place in texts of every length a
// word test treats apart.
TEST(OutputBufferTest, PutsATextQuotedExactlyWhenNoByteNeedsAnEscape) {
  const unsigned char bytes[] = {0x00, 0x01, 0x1F, 0x20, 0x21, '"',  0x23, 0x5B,
                                 '\\', 0x5D, 0x7F, 0x80, 0xA2, 0xDC, 0xFF};
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (unsigned char byte : bytes) {
        std::string text(length, 'a');
        text[at] = static_cast<char>(byte);
        const bool plain = byte >= 0x20 && byte != '"' && byte != '\\';
        std::vector<char> buffer(64, '#');
        OutputBuffer out(buffer.data(), buffer.size());
        EXPECT_EQ(out.PutQuotedPlain(text), plain) << "byte " << int{byte} << " at " << at
                                                   << " of " << length;
        if (plain) {
          EXPECT_EQ(std::string(buffer.data(), out.position()), "\"" + text + "\"");
        } else {
          EXPECT_EQ(out.position(), 0u);
        }
        // With a member's name before it, for the short texts that go so in one piece.
        if (length < 8) {
          std::vector<char> member(64, '#');
          OutputBuffer with_name(member.data(), member.size());
          EXPECT_EQ(with_name.PutPrefixedQuotedPlain(",\"Name\":", text), plain)
              << "byte " << int{byte} << " at " << at << " of " << length;
          EXPECT_EQ(std::string(member.data(), with_name.position()),
                    plain ? ",\"Name\":\"" + text + "\"" : "");
        }
      }
    }
  }
}

}  // namespace
}  // namespace tessel
