#include "tablefile/encrypted_csv_reader.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/table_fixture.h"
#include "tablefile/blowfish.h"
#include "tablefile/table_key.h"

namespace tessel {
namespace {

using testing::TableFolder;
using testing::TableRows;
using Rows = std::vector<std::vector<std::string>>;

std::string Fill(std::size_t n) { return std::string(n, '\0'); }

// Enciphers `plain` block by block as the table files are, after NUL-filling it to whole
// blocks; no line feed is added, so a test controls the end of the file exactly.
std::string EncipherBlocks(std::string plain, std::string_view key = TableKey()) {
  plain.resize((plain.size() + 7) / 8 * 8, '\0');
  Blowfish cipher;
  cipher.SetKey(key);
  auto* bytes = reinterpret_cast<uint8_t*>(plain.data());
  cipher.EncipherBuffer(bytes, bytes, plain.size());
  return plain;
}

class EncryptedCsvReaderTest : public ::testing::Test {
 protected:
  // Writes `bytes` as a file of the test folder and returns its path.
  std::string Write(const std::string& bytes) {
    const std::string name = "t" + std::to_string(files_++) + ".csv.enc";
    folder_.WriteRaw(name, bytes);
    return folder_.path() + name;
  }

  // Every row up to the end of the file; the end then stays the end.
  Rows ReadAll(const std::string& path, const CsvDialect& dialect = kDefaultDialect,
               std::string_view key = TableKey()) {
    EncryptedCsvReader reader;
    EXPECT_TRUE(reader.Open(path, key, dialect));
    Rows rows;
    for (int n; (n = reader.NextRow()) != 0;) {
      EXPECT_EQ(static_cast<std::size_t>(n), reader.fields().size());
      rows.push_back(reader.fields());
      if (rows.size() > 100000) {
        ADD_FAILURE() << "the reader does not reach the end";
        break;
      }
    }
    EXPECT_EQ(reader.NextRow(), 0);
    EXPECT_EQ(reader.NextRow(), 0);
    return rows;
  }

  TableFolder folder_{TableRows{}};
  int files_ = 0;
};

TEST_F(EncryptedCsvReaderTest, MissingFileDoesNotOpenAndHasNoRows) {
  EncryptedCsvReader reader;
  EXPECT_FALSE(reader.Open(folder_.path() + "absent.csv.enc", TableKey(), kDefaultDialect));
  EXPECT_EQ(reader.NextRow(), 0);
  EXPECT_EQ(reader.NextRow(), 0);
}

TEST_F(EncryptedCsvReaderTest, EmptyFileOpensWithNoRows) {
  const std::string path = Write("");
  EXPECT_EQ(ReadAll(path), Rows{});
  EXPECT_EQ(ReadAll(path, kHeaderDialect), Rows{});
}

TEST_F(EncryptedCsvReaderTest, SplitsRowsAndFields) {
  const struct {
    const char* name;
    std::string plain;  // NUL-filled to whole blocks when written
    Rows rows;
  } cases[] = {
      {"plain fields, filler after the last line feed forms a row",
       "a,b,c\n", {{"a", "b", "c"}, {Fill(2)}}},
      {"empty fields are kept", "a,,b\n", {{"a", "", "b"}, {Fill(3)}}},
      {"quoted delimiter and line feed stay in the field",
       "\"a,b\nc\",d\n", {{"a,b\nc", "d"}, {Fill(6)}}},
      {"a doubled quote contributes nothing", "a\"\"b,c\n", {{"ab", "c"}, {Fill(1)}}},
      {"a quote inside a field switches quoting on to the end",
       "ab\"c,d\n", {{"abc,d\n" + Fill(1)}}},
      {"a carriage return is an ordinary byte", "a,b\r\n", {{"a", "b\r"}, {Fill(3)}}},
      {"an empty line is one empty field", "a\n\nb,c\n", {{"a"}, {""}, {"b", "c"}, {Fill(1)}}},
      {"a last line without a line feed is still a row", "a,b,c,de", {{"a", "b", "c", "de"}}},
      {"a trailing delimiter at the end is dropped", "abcd,ef,", {{"abcd", "ef"}}},
      {"a file ending with a line feed has no filler row", "1234567\n", {{"1234567"}}},
      {"fields are not trimmed", " a , b\n", {{" a ", " b"}, {Fill(1)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(Write(EncipherBlocks(c.plain))), c.rows);
  }
}

TEST_F(EncryptedCsvReaderTest, HeaderLineIsSkippedWithoutLookingAtQuotes) {
  const std::string path = Write(EncipherBlocks("H\"1,H2\na,b\n"));
  EXPECT_EQ(ReadAll(path, kHeaderDialect), (Rows{{"a", "b"}, {Fill(5)}}));
  EXPECT_EQ(ReadAll(path, kDefaultDialect), (Rows{{"H1,H2\na,b\n" + Fill(5)}}));
}

TEST_F(EncryptedCsvReaderTest, HeaderLongerThanAChunkIsSkippedWhole) {
  const std::string header(5000, 'H');
  EXPECT_EQ(ReadAll(Write(EncipherBlocks(header + "\nab,c\n")), kHeaderDialect),
            (Rows{{"ab", "c"}, {Fill(2)}}));
  // A header reaching exactly to the end of the first chunk.
  EXPECT_EQ(ReadAll(Write(EncipherBlocks(std::string(4095, 'H') + "\nab,cdef\n")),
                    kHeaderDialect),
            (Rows{{"ab", "cdef"}}));
  // A file that is all header.
  EXPECT_EQ(ReadAll(Write(EncipherBlocks(header)), kHeaderDialect), Rows{});
}

TEST_F(EncryptedCsvReaderTest, RowsCrossChunkBoundariesWhole) {
  const std::string first(4090, 'x');
  const std::string plain = first + "\nabcdefghij,\"kl,\nmn\",op\n";  // crosses at byte 4096
  EXPECT_EQ(ReadAll(Write(EncipherBlocks(plain))),
            (Rows{{first}, {"abcdefghij", "kl,\nmn", "op"}, {Fill(6)}}));
}

TEST_F(EncryptedCsvReaderTest, FileOfWholeChunksReadsToItsEnd) {
  std::string plain;
  for (int i = 0; i < 1024; ++i) plain += "abc,def\n";  // 8192 bytes
  Rows rows = ReadAll(Write(EncipherBlocks(plain)));
  ASSERT_EQ(rows.size(), 1024u);
  EXPECT_EQ(rows.back(), (std::vector<std::string>{"abc", "def"}));

  // The last line of a whole chunk without its line feed.
  EXPECT_EQ(ReadAll(Write(EncipherBlocks(std::string(4095, 'a') + "b"))),
            (Rows{{std::string(4095, 'a') + "b"}}));
}

// A file cut short of a whole block: the rows before the cut read back as written, the cut
// block gives meaningless bytes, and the reader stays inside its buffer and reaches the end.
TEST_F(EncryptedCsvReaderTest, TruncatedFileReadsItsWholeBlocksAndEnds) {
  const std::string rows_text = "a,b\nc,d\ne,f\ng,h\n";  // 16 bytes
  const std::string whole = EncipherBlocks(rows_text);
  Rows rows = ReadAll(Write(whole.substr(0, 13)));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"c", "d"}));

  // Cut in the second chunk, whose last block is deciphered with stale bytes of the first.
  std::string long_text;
  for (int i = 0; i < 600; ++i) long_text += "row," + std::to_string(1000 + i) + "\n";
  const std::string long_whole = EncipherBlocks(long_text);
  rows = ReadAll(Write(long_whole.substr(0, 4096 + 21)));
  ASSERT_GE(rows.size(), 400u);
  EXPECT_EQ(rows[400], (std::vector<std::string>{"row", "1400"}));
}

TEST_F(EncryptedCsvReaderTest, RandomBytesAndWrongKeysNeverFailTheReader) {
  std::mt19937 random(20190401);
  for (std::size_t size : {1u, 7u, 8u, 100u, 4095u, 4096u, 4097u, 9001u, 12288u}) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const std::string path = Write(bytes);
    for (const CsvDialect& dialect : {kDefaultDialect, kHeaderDialect}) {
      SCOPED_TRACE("size " + std::to_string(size));
      std::size_t field_bytes = 0;
      for (const auto& row : ReadAll(path, dialect)) {
        for (const auto& field : row) field_bytes += field.size();
      }
      EXPECT_LE(field_bytes, size);
    }
  }
  const std::string path = Write(EncipherBlocks("a,b\nc,d\n"));
  EXPECT_NE(ReadAll(path, kDefaultDialect, "not the key!!!"), (Rows{{"a", "b"}, {"c", "d"}}));
}

}  // namespace
}  // namespace tessel
