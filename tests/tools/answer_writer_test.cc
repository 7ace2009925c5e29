// The answer writer counts the lines whose line feed has reached the output, for the message
// of a failed write: every byte written is looked at, so texts of every length and feeds in
// every place, in pieces small enough to be buffered and large enough to go out directly.
#include "answer_writer.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessel::tools {
namespace {

TEST(AnswerWriterTest, CountsTheLineFeedsThatWereWrittenOut) {
  std::vector<std::string> pieces = {"", "\n", "no feed", "a\nb\n", std::string(15, '\n'),
                                     std::string(16, '\n'), std::string(17, 'x') + "\n"};
  // Longer than 255 blocks of sixteen bytes, with feeds at every distance from a block's start.
  std::string long_piece;
  for (int i = 0; i < 5000; ++i) long_piece += i % 7 == 0 || i % 16 == 15 ? '\n' : 'y';
  pieces.push_back(long_piece);
  pieces.push_back(std::string(2 << 20, '\n') + "tail");  // goes out without the buffer

  char path[] = "/tmp/answer_writer_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  AnswerWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, &error)) << error;
  uint64_t feeds = 0;
  for (const std::string& piece : pieces) {
    ASSERT_TRUE(writer.Write(piece, &error)) << error;
    for (char c : piece) feeds += c == '\n';
  }
  ASSERT_TRUE(writer.Close(&error)) << error;
  EXPECT_EQ(writer.whole_lines(), feeds);
  unlink(path);
}

}  // namespace
}  // namespace tessel::tools
