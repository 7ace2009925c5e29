#include "tablefile/table_encoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/table_fixture.h"
#include "tablefile/encrypted_csv_reader.h"
#include "tablefile/table_key.h"

namespace tessel {
namespace {

TEST(TableEncoderTest, EnciphersToWholeBlocksAndDeciphersBack) {
  const struct {
    std::string plain;
    std::size_t enciphered_size;
    std::string deciphered;
  } cases[] = {
      {"", 0, ""},
      {"a,b\n", 8, "a,b\n"},
      {"a,b\nc,d\n", 8, "a,b\nc,d\n"},
      {"List,Code,1\n", 16, "List,Code,1\n"},
      // The line feed keeps the filler out of the last field.
      {"a,b", 8, "a,b\n"},
      {"1234567", 8, "1234567\n"},
      {"12345678", 16, "12345678\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("plain \"" + c.plain + "\"");
    const std::string bytes = EncipherTable(c.plain, TableKey());
    EXPECT_EQ(bytes.size(), c.enciphered_size);
    EXPECT_EQ(DecipherTable(bytes, TableKey()), c.deciphered);
  }
}

TEST(TableEncoderTest, TheReaderReadsWhatTheEncoderWrites) {
  testing::TableFolder folder{testing::TableRows{}};
  std::string plain;
  for (int i = 0; i < 700; ++i) plain += "Site,Z" + std::to_string(9000 + i) + ",1\n";
  folder.WriteRaw("Lists.csv.enc", EncipherTable(plain, TableKey()));

  EncryptedCsvReader reader;
  ASSERT_TRUE(reader.Open(folder.path() + "Lists.csv.enc", TableKey(), kDefaultDialect));
  for (int i = 0; i < 700; ++i) {
    ASSERT_EQ(reader.NextRow(), 3) << "row " << i;
    EXPECT_EQ(reader.fields(),
              (std::vector<std::string>{"Site", "Z" + std::to_string(9000 + i), "1"}));
  }
  // 700 rows of 13 bytes fill whole blocks except for 4 NUL bytes, which form a last row.
  ASSERT_EQ(reader.NextRow(), 1);
  EXPECT_EQ(reader.field(0), std::string(4, '\0'));
  EXPECT_EQ(reader.NextRow(), 0);
}

TEST(TableEncoderTest, OtherKeyOrDamagedBytesGiveMeaninglessTextWithoutFailing) {
  const std::string plain = "ValidationList,Code\nSEX,1\n";
  const std::string bytes = EncipherTable(plain, TableKey());
  EXPECT_NE(DecipherTable(bytes, "Another key 14"), plain);
  // A file cut inside a block keeps its whole blocks.
  const std::string cut = DecipherTable(bytes.substr(0, 13), TableKey());
  EXPECT_EQ(cut.substr(0, 8), plain.substr(0, 8));
  EXPECT_LE(cut.size(), 13u);
}

}  // namespace
}  // namespace tessel
