// The answer writer counts the lines whose line feed has reached the output, for the message
// of a failed write: every byte written is looked at, so texts of every length and feeds in
// every place, in pieces small enough to be buffered and large enough to go out directly; and
// pieces whose count of lines the caller gives, which is trusted only for what one write takes.
#include "answer_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessel::tools {
namespace {

// A file of its own under /tmp for a writer to write, removed at the end of the test; an
// empty path when none could be made.
class ScratchFile {
 public:
  ScratchFile() {
    char path[] = "/tmp/answer_writer_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    close(fd);
    path_ = path;
  }
  ~ScratchFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(AnswerWriterTest, CountsTheLineFeedsThatWereWrittenOut) {
  std::vector<std::string> pieces = {"", "\n", "no feed", "a\nb\n", std::string(15, '\n'),
                                     std::string(16, '\n'), std::string(17, 'x') + "\n"};
  // Longer than 255 blocks of sixteen bytes, with feeds at every distance from a block's start.
  std::string long_piece;
  for (int i = 0; i < 5000; ++i) long_piece += i % 7 == 0 || i % 16 == 15 ? '\n' : 'y';
  pieces.push_back(long_piece);
  pieces.push_back(std::string(2 << 20, '\n') + "tail");  // goes out without the buffer

  ScratchFile file;
  ASSERT_FALSE(file.path().empty());
  AnswerWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(file.path(), &error)) << error;
  uint64_t feeds = 0;
  for (const std::string& piece : pieces) {
    ASSERT_TRUE(writer.Write(piece, &error)) << error;
    for (char c : piece) feeds += c == '\n';
  }
  ASSERT_TRUE(writer.Close(&error)) << error;
  EXPECT_EQ(writer.whole_lines(), feeds);
}

// Pieces of answer lines one line in eight chars, counted by the caller or not.
std::string Lines(std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) lines += "answer\n";  // eight bytes a line
  return lines;
}

TEST(AnswerWriterTest, TakesTheCountsItIsGivenWithTheLinesItIsNot) {
  struct Piece {
    std::size_t lines;
    bool counted;
  };
  // Buffered and direct, counted and not, one after another in every order.
  const Piece pieces[] = {{1, true},      {3, false},  {(128 << 10), true}, {5, true},
                          {(96 << 10), false}, {2, true}, {(200 << 10), true}, {7, false}};
  ScratchFile file;
  ASSERT_FALSE(file.path().empty());
  AnswerWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(file.path(), &error)) << error;
  uint64_t feeds = 0;
  for (const Piece& piece : pieces) {
    const std::string lines = Lines(piece.lines);
    ASSERT_TRUE(piece.counted ? writer.AcceptLines(lines, piece.lines, &error)
                              : writer.Accept(lines, &error))
        << error;
    feeds += piece.lines;
  }
  ASSERT_TRUE(writer.Close(&error)) << error;
  EXPECT_EQ(writer.whole_lines(), feeds);
}

TEST(AnswerWriterTest, CountsWhatAShortWriteTookOfCountedLines) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  AnswerWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open("/proc/self/fd/" + std::to_string(ends[1]), &error)) << error;
  close(ends[1]);
  // A pipe that cannot take it all takes a part and then refuses the rest, so the run stops
  // after a short write.
  ASSERT_EQ(fcntl(writer.fd(), F_SETFL, fcntl(writer.fd(), F_GETFL) | O_NONBLOCK), 0);
  const std::size_t count = std::size_t{1} << 20;  // 8 MiB, more than a pipe holds
  EXPECT_FALSE(writer.AcceptLines(Lines(count), count, &error));
  ASSERT_EQ(fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
  uint64_t feeds = 0;
  uint64_t bytes = 0;
  char chunk[4096];
  for (ssize_t n; (n = read(ends[0], chunk, sizeof(chunk))) > 0;) {
    bytes += static_cast<uint64_t>(n);
    for (ssize_t i = 0; i < n; ++i) feeds += chunk[i] == '\n';
  }
  ASSERT_GT(bytes, 0u);
  ASSERT_LT(bytes, count * 8);
  EXPECT_EQ(writer.whole_lines(), feeds);
  EXPECT_NE(error.find("the first " + std::to_string(feeds) + " lines"), std::string::npos)
      << error;
  close(ends[0]);
}

}  // namespace
}  // namespace tessel::tools
