// The CSV reader on the corners extracts really have: quotes, line feeds inside fields, both
// line ends, a byte-order mark, bytes that are not UTF-8, and rows that cannot be read.
#include "tabular/csv_reader.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace tessel::tabular {
namespace {

// A record as the test writes it: its fields joined by '|', then its first line, and the
// reader's error in brackets when it has one.
std::vector<std::string> ReadAll(CsvReader* reader) {
  std::vector<std::string> out;
  CsvRecord record;
  CsvReader::Status status;
  while ((status = reader->Next(&record)) == CsvReader::Status::kRecord) {
    std::string text;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      if (i > 0) text += "|";
      text += std::string(record.fields[i]);
    }
    text += " @" + std::to_string(record.line);
    if (record.last_line != record.line) text += "-" + std::to_string(record.last_line);
    if (!record.error.empty()) text += " [" + record.error + "]";
    out.push_back(text);
  }
  EXPECT_EQ(status, CsvReader::Status::kEnd) << reader->error();
  return out;
}

std::vector<std::string> ReadText(const std::string& text, char delimiter = ',') {
  CsvReader reader(text, delimiter);
  return ReadAll(&reader);
}

struct Case {
  const char* name;
  std::string text;
  char delimiter;
  std::vector<std::string> records;
};

TEST(CsvReaderTest, TheCornersOfTheFormat) {
  const std::vector<Case> cases = {
      {"plain, LF", "a,b\n1,2\n", ',', {"a|b @1", "1|2 @2"}},
      {"CRLF", "a,b\r\n1,2\r\n", ',', {"a|b @1", "1|2 @2"}},
      {"last row without a line end", "a,b\n1,2", ',', {"a|b @1", "1|2 @2"}},
      {"last row ends in a lone CR", "a,b\r\n1,2\r", ',', {"a|b @1", "1|2 @2"}},
      {"empty input", "", ',', {}},
      {"header only", "a,b\n", ',', {"a|b @1"}},
      {"byte-order mark", "\xEF\xBB\xBF" "a,b\n1,2\n", ',', {"a|b @1", "1|2 @2"}},
      {"a mark later is data", "a\n\xEF\xBB\xBFx\n", ',', {"a @1", "\xEF\xBB\xBFx @2"}},
      {"empty fields", ",,\n,x,\n", ',', {"|| @1", "|x| @2"}},
      {"blank lines are no records", "a\n\n\r\nb\n\n", ',', {"a @1", "b @4"}},
      {"quoted delimiter", "\"a,b\",c\n", ',', {"a,b|c @1"}},
      {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", ',', {"say \"hi\"|\" @1"}},
      {"empty quoted field", "\"\",x\n", ',', {"|x @1"}},
      {"line feeds inside a field", "\"one\ntwo\r\nthree\",x\ny\n", ',',
       {"one\ntwo\r\nthree|x @1-3", "y @4"}},
      {"quoted last field, CRLF", "x,\"q\"\r\ny\r\n", ',', {"x|q @1", "y @2"}},
      {"a quote inside an unquoted field is data", "5'11\",ab\"c\n", ',', {"5'11\"|ab\"c @1"}},
      {"a CR inside a field is data", "a\rb,c\n", ',', {"a\rb|c @1"}},
      {"bytes kept as they are", std::string("caf\xE9,\xC3\xA9\x00z\n", 10), ',',
       {std::string("caf\xE9|\xC3\xA9\x00z @1", 12)}},
      {"blanks kept", " a , b \n", ',', {" a | b  @1"}},
      {"semicolon", "a;\"b;c\";d\n", ';', {"a|b;c|d @1"}},
      {"pipe", "a|b\n", '|', {"a|b @1"}},
      {"tab", "a\tb,c\n", '\t', {"a|b,c @1"}},
      {"text after a closing quote", "\"ab\"cd,e\nnext\n", ',',
       {"abcd|e @1 [text follows the closing quote of field 1]", "next @2"}},
      {"quote that runs to the end", "a,b\n\"open,1\nmore\n", ',',
       {"a|b @1", "open,1\nmore\n @2-4 [the quoted field opened on line 2 runs to the end of "
                  "the file]"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadText(c.text, c.delimiter), c.records) << c.name;
  }
}

// Read through a pipe in small writes, so that records, quotes, CRLF pairs and the mark fall
// across the reader's block boundaries and short reads.
TEST(CsvReaderTest, AFileDescriptorGivesTheSameRecordsAsText) {
  std::string text = "\xEF\xBB\xBF" "Key,\"Note\"\r\n";
  for (int i = 0; i < 3000; ++i) {
    text += std::to_string(i) + ",\"line " + std::to_string(i) + "\r\nwith \"\"quotes\"\"\"\r\n";
  }
  text += "last,row";
  std::vector<std::string> expected = ReadText(text);
  ASSERT_EQ(expected.size(), 3002u);
  EXPECT_EQ(expected[1], "0|line 0\r\nwith \"quotes\" @2-3");
  EXPECT_EQ(expected.back(), "last|row @6002");

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // Pieces of 1 to 7 bytes: every boundary lands somewhere new.
    std::size_t at = 0;
    for (int piece = 1; at < text.size(); piece = piece % 7 + 1) {
      std::size_t size = std::min<std::size_t>(piece, text.size() - at);
      if (write(fds[1], text.data() + at, size) != static_cast<ssize_t>(size)) _exit(1);
      at += size;
    }
    _exit(0);
  }
  close(fds[1]);
  CsvReader reader(fds[0], ',');
  EXPECT_EQ(ReadAll(&reader), expected);
  EXPECT_EQ(reader.bytes_consumed(), text.size());
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
}

// Lines without quotes or carriage returns are read from the block as they lie; the records
// must be those of the careful way wherever such a line stands: between quoted records, after
// blank lines, cut by the end of a block or a short read, last without a line feed.
TEST(CsvReaderTest, PlainLinesReadAsTheCarefulWayReadsThem) {
  EXPECT_EQ(ReadText("a,b,c\n,,\n\n\nx;y,\"q\"\nlast,,"),
            (std::vector<std::string>{"a|b|c @1", "|| @2", "x;y|q @5", "last|| @6"}));
  EXPECT_EQ(ReadText("a\tb\n1\t\t2\n", '\t'), (std::vector<std::string>{"a|b @1", "1||2 @2"}));
  std::string text = "Key,Note,Code\n";
  for (int i = 0; i < 4000; ++i) {
    text += std::to_string(i) + ",plain " + std::to_string(i) + ",C" + std::to_string(i % 97) +
            (i % 5 == 0 ? "\n\n" : "\n");
    if (i % 7 == 0) text += std::to_string(i) + ",\"quoted\nnote\",X\r\n";
    if (i % 11 == 0) text += "ragged," + std::to_string(i) + "\n";
  }
  text += "last,row,without line feed";
  const std::vector<std::string> expected = ReadText(text);
  for (std::size_t block : {std::size_t{3}, std::size_t{17}, std::size_t{4096}}) {
    char path[] = "/tmp/csv_plain_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    lseek(fd, 0, SEEK_SET);
    CsvReader reader(fd, ',', block);
    EXPECT_EQ(ReadAll(&reader), expected) << block;
    EXPECT_EQ(reader.bytes_consumed(), text.size()) << block;
    close(fd);
    unlink(path);
  }
}

// Lines longer than sixteen bytes are looked at sixteen bytes at a time: fields, quotes and
// carriage returns on either side of the sixteenth byte, and the fields a reader that keeps
// only the first ones counts.
TEST(CsvReaderTest, LongPlainLinesAndTheirFieldCounts) {
  const std::vector<Case> cases = {
      {"a delimiter at the sixteenth byte", "0123456789abcdef,x\n", ',',
       {"0123456789abcdef|x @1"}},
      {"fields across three blocks of bytes", "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t\n", ',',
       {"a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t @1"}},
      {"only delimiters", ",,,,,,,,,,,,,,,,,,,\n", ',', {"||||||||||||||||||| @1"}},
      {"a quote after the sixteenth byte", "fifteen bytes..,\"quoted, after\",z\nnext,one\n", ',',
       {"fifteen bytes..|quoted, after|z @1", "next|one @2"}},
      {"a carriage return after it", "a long first field here;b\r\nnext;line\n", ';',
       {"a long first field here|b @1", "next|line @2"}},
      {"a line feed at the sixteenth byte", "abcdefghijklmno\n0123456789abcdefg\n", ',',
       {"abcdefghijklmno @1", "0123456789abcdefg @2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadText(c.text, c.delimiter), c.records) << c.name;
  }
  // (line, fields kept of the first two, fields counted)
  const std::vector<std::tuple<std::string, std::string, std::size_t>> counted = {
      {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t\n", "a|b", 20},
      {"first,second\n", "first|second", 2},
      {"only\n", "only", 1},
      {"a long first field,b,c,d,e,f,g,h,\"q\"\n", "a long first field|b|c|d|e|f|g|h|q", 9},
  };
  for (const auto& [line, kept, count] : counted) {
    CsvReader reader(line, ',');
    reader.KeepFieldsUpTo(2);
    CsvRecord record;
    ASSERT_EQ(reader.Next(&record), CsvReader::Status::kRecord) << line;
    std::string text;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      text += (i > 0 ? "|" : "") + std::string(record.fields[i]);
    }
    EXPECT_EQ(text, kept) << line;
    EXPECT_EQ(record.field_count, count) << line;
  }
}

// A line read as it lies is plain, its fields then fit for a request or a cell as they are,
// only when none of its bytes needs an escape or may start a byte-order mark; a line read
// the careful way never is. A record read after one of more fields holds only its own.
TEST(CsvReaderTest, LinesThatNeedNoEscapeAreMarkedPlain) {
  struct PlainCase {
    const char* name;
    std::string text;
    bool plain;
    std::string fields;  // joined by '|'
  };
  const std::string wide = "f1,f2,f3,f4,f5,f6,f7,f8,f9,f10,f11,f12,f13,f14,f15,f16,f17,f18,f19\n";
  const PlainCase cases[] = {
      {"codes", "A1,70,,x y\n", true, "A1|70||x y"},
      {"bytes that are not UTF-8", "caf\xE9,\x80\n", true, "caf\xE9|\x80"},
      {"a reverse solidus", "a\\b,c\n", false, "a\\b|c"},
      {"a tab", "a\tb,c\n", false, "a\tb|c"},
      {"a byte that may start a mark", "a,\xEF\xBB\xBF" "b\n", false, "a|\xEF\xBB\xBF" "b"},
      {"a quoted field", "\"a\",b\n", false, "a|b"},
      {"a carriage return", "a,b\r\n", false, "a|b"},
      {"the odd byte past sixteen", "0123456789abcdef0123\\,z\n", false,
       "0123456789abcdef0123\\|z"},
      {"the odd byte in the last bytes", "0123456789abcdefghijklmnopqrstu,\\\n", false,
       "0123456789abcdefghijklmnopqrstu|\\"},
      {"a line feed ends the line, not its plainness", "abcdefghijklmnopq,r\n\t\n", true,
       "abcdefghijklmnopq|r"},
  };
  for (const PlainCase& c : cases) {
    // After a record of more fields than any case has, and than the reader first makes room
    // for; before a line that gives each case's line sixteen bytes to be read with.
    const std::string text = wide + c.text + "padding-padding-padding\n";
    CsvReader reader(text, ',');
    CsvRecord record;
    ASSERT_EQ(reader.Next(&record), CsvReader::Status::kRecord) << c.name;
    EXPECT_EQ(record.fields.size(), 19u) << c.name;
    ASSERT_EQ(reader.Next(&record), CsvReader::Status::kRecord) << c.name;
    std::string fields;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      fields += (i > 0 ? "|" : "") + std::string(record.fields[i]);
    }
    EXPECT_EQ(fields, c.fields) << c.name;
    EXPECT_EQ(record.field_count, record.fields.size()) << c.name;
    EXPECT_EQ(record.plain, c.plain) << c.name;
    if (record.plain) {
      EXPECT_GE(record.line_bytes, fields.size() - (record.fields.size() - 1)) << c.name;
      EXPECT_GE(record.readable_end, record.fields.back().data() + record.fields.back().size())
          << c.name;
    }
  }
  // The last bytes of the input, fewer than sixteen, are looked at one by one.
  const std::pair<std::string, bool> ends[] = {{"x\na\\b,c\n", false}, {"x\nab,c\n", true},
                                               {"x\nab,\x01\n", false}};
  for (const auto& [text, plain] : ends) {
    CsvReader reader(text, ',');
    CsvRecord record;
    ASSERT_EQ(reader.Next(&record), CsvReader::Status::kRecord);
    ASSERT_EQ(reader.Next(&record), CsvReader::Status::kRecord);
    EXPECT_EQ(record.plain, plain) << text;
  }
}

}  // namespace
}  // namespace tessel::tabular
