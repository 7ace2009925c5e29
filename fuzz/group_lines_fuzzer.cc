// Fuzzes what `tessel group` does with its input before and after the plug-in: splitting the
// input files into lines (LineSource) and growing the answer buffer until an answer fits
// (PluginLibrary::CallGrowing). The lines must be exactly those of a plain split at line
// feeds, file by file, with the right file index and line number; an answer fetched through
// the growing buffer must be the whole answer, from a fake plug-in that echoes the line and
// from the real one linked in. Every line must be followed by a NUL in the reader's buffer.
//
// Input: one flag byte, then the body.
//   flag & 0x01 clear: the body is the input text, split at kFileSeparator into up to four
//                      files; with flag & 0x02 the first of them is read as standard input.
//   flag & 0x01 set:   the body is a list of two-byte line shapes for long lines around the
//                      reader's block size (see LongLines).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_inputs.h"
#include "line_source.h"
#include "plugin_library.h"
#include "tessel/tessel.h"

namespace {

using tessel::fuzz::Fail;
using tessel::tools::LineSource;

constexpr std::string_view kFileSeparator = "\xff\xfe";
constexpr std::size_t kMaxFiles = 4;
// The line reader reads in blocks of this size and doubles its buffer for longer lines; the
// long-line shapes are placed around its multiples.
constexpr std::size_t kReaderBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxLongInputBytes = 5 * kReaderBlockBytes;
// Answers are fetched through the growing buffer only for lines up to this length.
constexpr std::size_t kMaxAnsweredLine = 64 * 1024;
constexpr std::size_t kMaxAnsweredLines = 64;

struct State {
  tessel::fuzz::ScratchFolder folder;
};
State* state = nullptr;

struct ExpectedLine {
  int input;
  int64_t number;
  std::string_view text;
};

// Each file's lines: split at line feeds; a last line without one still counts, an empty file
// has none.
std::vector<ExpectedLine> SplitLines(const std::vector<std::string>& files) {
  std::vector<ExpectedLine> lines;
  for (std::size_t f = 0; f < files.size(); ++f) {
    std::string_view rest = files[f];
    int64_t number = 0;
    while (!rest.empty()) {
      std::size_t end = rest.find('\n');
      lines.push_back({static_cast<int>(f), ++number, rest.substr(0, end)});
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  return lines;
}

// Two bytes per line: (a % 3) whole blocks plus the signed byte b, at least 0 bytes; a & 0x40
// ends the file after the line, a & 0x80 leaves out the line's line feed.
std::vector<std::string> LongLines(std::string_view body) {
  std::vector<std::string> files(1);
  std::size_t total = 0;
  for (std::size_t i = 0; i + 1 < body.size() && files.size() <= kMaxFiles; i += 2) {
    const uint8_t a = static_cast<uint8_t>(body[i]);
    const int delta = static_cast<int8_t>(body[i + 1]);
    const long length = static_cast<long>((a % 3) * kReaderBlockBytes) + delta;
    if (length < 0) continue;
    if (total + static_cast<std::size_t>(length) + 1 > kMaxLongInputBytes) break;
    files.back().append(static_cast<std::size_t>(length), static_cast<char>('a' + i / 2 % 26));
    if (!(a & 0x80)) files.back().push_back('\n');
    total += static_cast<std::size_t>(length) + 1;
    if (a & 0x40) files.emplace_back();
  }
  if (files.size() > kMaxFiles) files.resize(kMaxFiles);
  return files;
}

std::vector<std::string> LiteralFiles(std::string_view body) {
  std::vector<std::string> files;
  std::size_t start = 0;
  while (files.size() < kMaxFiles) {
    std::size_t end = body.find(kFileSeparator, start);
    if (end == std::string_view::npos || files.size() + 1 == kMaxFiles) end = body.size();
    files.emplace_back(body.substr(start, end - start));
    if (end == body.size()) break;
    start = end + kFileSeparator.size();
  }
  return files;
}

// A fake CS_Process that answers `text` and keeps the buffer contract to the byte.
int32_t EchoAnswer(std::string_view text, char* buffer, std::size_t capacity) {
  if (!buffer || capacity < 256) return 0;
  const std::size_t stored = text.size() < capacity ? text.size() : capacity - 1;
  for (std::size_t i = 0; i < stored; ++i) buffer[i] = text[i];
  buffer[stored] = '\0';
  return static_cast<int32_t>(text.size() < capacity ? text.size() + 1 : text.size());
}

void CheckGrowingAnswers(const std::vector<ExpectedLine>& lines, uint8_t seed) {
  const tessel::tools::PluginLibrary library;  // CallGrowing needs no loaded plug-in
  std::size_t answered = 0;
  for (const ExpectedLine& line : lines) {
    if (line.text.size() > kMaxAnsweredLine || ++answered > kMaxAnsweredLines) break;
    const std::size_t start = 256 + (line.text.size() * 7 + seed + answered) % 300;

    std::vector<char> buffer(start);
    int calls = 0;
    std::size_t length = library.CallGrowing(buffer, [&](char* out, std::size_t capacity) {
      ++calls;
      return EchoAnswer(line.text, out, capacity);
    });
    if (length != line.text.size() || std::string_view(buffer.data(), length) != line.text ||
        buffer[length] != '\0') {
      Fail("the growing buffer did not hold the whole answer", line.text);
    }
    if (calls > 2) Fail("the growing buffer asked more than twice", line.text);

    const std::string request(line.text);
    std::vector<char> real(start);
    length = library.CallGrowing(real, [&](char* out, std::size_t capacity) {
      return CS_Process(0, request.c_str(), out, capacity);
    });
    if (std::string_view(real.data(), length) != tessel::fuzz::FullAnswer(request.c_str())) {
      Fail("the growing buffer cut a real answer", request);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  state = new State;
  std::atexit([] { delete state; });
  tessel::fuzz::PrepareSampleTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flag = data[0];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool long_lines = (flag & 0x01) != 0;
  const std::vector<std::string> files = long_lines ? LongLines(body) : LiteralFiles(body);
  const bool first_is_stdin = !long_lines && (flag & 0x02) != 0;

  std::vector<std::string> inputs;
  int64_t total = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = state->folder.path() + "input" + std::to_string(i);
    tessel::fuzz::WriteFile(path, files[i]);
    total += static_cast<int64_t>(files[i].size());
    inputs.push_back(path);
  }
  if (first_is_stdin) {
    const int fd = open(inputs[0].c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) Fail("cannot put a file on standard input");
    close(fd);
    inputs[0] = "-";
  }

  const std::vector<ExpectedLine> expected = SplitLines(files);
  {
    LineSource source(inputs);
    std::string error;
    if (!source.CheckInputs(&error)) Fail("the inputs were refused", error);
    if (source.total_bytes() != total) Fail("the total size is wrong");
    std::string_view line;
    for (const ExpectedLine& want : expected) {
      if (source.Next(&line, &error) != LineSource::Status::kRequest) {
        Fail("a line was lost", want.text);
      }
      if (line != want.text) Fail("a line was split wrongly", line);
      // The plug-in is handed the line where it lies.
      if (line.data()[line.size()] != '\0') Fail("a line was not followed by a NUL", line);
      if (source.input_index() != want.input || source.line_number() != want.number) {
        Fail("a line was credited to the wrong place", line);
      }
    }
    if (source.Next(&line, &error) != LineSource::Status::kEnd) {
      Fail("a line appeared from nowhere", line);
    }
    if (source.Next(&line, &error) != LineSource::Status::kEnd) Fail("the end did not last");
    if (source.bytes_consumed() != static_cast<uint64_t>(total)) Fail("bytes went uncounted");
  }
  if (first_is_stdin) {
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      close(null_fd);
    }
  }
  CheckGrowingAnswers(expected, flag);
  return 0;
}
