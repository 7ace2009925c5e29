// Reads JSON Lines input for `tessel group`: the named files in order ("-" is standard input),
// one line at a time, each line one request, remembering the file and line number each line
// came from. Reads in large blocks with read(2), so memory stays at one block plus the longest
// line whatever the input size; the buffer grows without being cleared, so only the bytes read
// take memory. A final line without a line feed is still a line; the line feed is never part of
// it. Every line is followed by a NUL in memory, so it goes to the plug-in without a copy.
// Not thread-safe.
#ifndef TESSEL_TOOLS_LINE_SOURCE_H_
#define TESSEL_TOOLS_LINE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "raw_buffer.h"
#include "request_source.h"

namespace tessel::tools {

class LineSource : public RequestSource {
 public:
  // A line longer than this is refused as an error: such input is not JSON Lines (a binary
  // file given by mistake, say), and holding it would not keep memory flat. The buffer never
  // grows past it and the byte after it, so such a line is refused before it is held.
  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 30;

  // How much is read at a time; a longer line grows the buffer.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  // `inputs` are paths, "-" for standard input; an empty list means standard input. Tests
  // choose small blocks, and a small line limit where a gigabyte would be too much.
  explicit LineSource(std::vector<std::string> inputs, std::size_t block_bytes = kBlockBytes,
                      std::size_t max_line_bytes = kMaxLineBytes);
  ~LineSource() override;
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  // Opens and closes every named file once, so that an unreadable one is reported before
  // anything is grouped. Also learns the total size when every input is a regular file.
  // False with `*error` set ("cannot read FILE: reason") for the first that cannot be read.
  bool CheckInputs(std::string* error);

  // The next line (without its line feed) in `*request`, valid until the next call, with a NUL
  // at request->data()[request->size()]. After kError, `*error` says what went wrong and with
  // which file ("FILE line N is longer than 1 GiB" for a line over the limit).
  Status Next(std::string_view* request, std::string* error) override;
  bool nul_terminated() const override { return true; }

  // Where the line last returned by Next came from: the input's index and the line number.
  SourcePosition position() const override { return {current_, line_number_}; }
  // "FILE line N".
  std::string Describe(SourcePosition position) const override;
  int input_index() const { return current_; }
  int64_t line_number() const { return line_number_; }
  // The name of input `index` as a person should read it ("standard input" for "-").
  std::string InputName(int index) const;

  // Bytes consumed so far, line feeds included.
  uint64_t bytes_consumed() const override { return bytes_consumed_; }
  // The sum of the inputs' sizes when all are regular files, otherwise -1.
  int64_t total_bytes() const { return total_bytes_; }

 private:
  // Opens the input after the current one; false with `*error` set when it cannot be opened.
  bool OpenNext(std::string* error);
  void CloseCurrent();
  // Reads more bytes after the unread part of the buffer; false at the end of the file
  // (at_eof_ set) or on an error (`*error` set).
  bool Fill(std::string* error);
  // Makes room for at least one more byte after the unread part; false with `*error` set when
  // the unread line is already longer than the limit, or memory runs out.
  bool Grow(std::string* error);

  std::vector<std::string> inputs_;
  std::size_t block_bytes_;
  std::size_t max_line_bytes_;
  int current_ = -1;  // index into inputs_ of the open file
  int fd_ = -1;
  bool at_eof_ = false;
  int64_t line_number_ = 0;
  RawBuffer buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last byte read
  uint64_t bytes_consumed_ = 0;
  int64_t total_bytes_ = -1;
  bool failed_ = false;  // an error was reported: the source stays failed
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_LINE_SOURCE_H_
