// Reading a table file as its loader does, and the damage noted on the way: every kind of
// damaged file names its file and row, a sound file says nothing, and the rows read are those
// of a reader that looks for no damage at all.
#include "tablefile/table_reading.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tablefile/table_encoder.h"
#include "tablefile/table_files.h"
#include "tablefile/table_key.h"

namespace tessel {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct Reading {
  Rows rows;
  std::vector<std::string> damage;
};

Reading Read(const TableFile& table, const std::string& bytes) {
  Reading result;
  TableReading reading(table, table.EncipheredName(), &result.damage);
  reading.OpenBytes(bytes, TableKey());
  while (reading.Next()) result.rows.push_back(reading.fields());
  reading.Finish();
  return result;
}

// The rows a plain reader gives up to the first one the table does not accept.
Rows PlainRows(const TableFile& table, const std::string& bytes) {
  EncryptedCsvReader reader;
  reader.OpenBytes(bytes, TableKey(), table.dialect);
  Rows rows;
  while (table.shape.Accepts(reader.NextRow())) rows.push_back(reader.fields());
  return rows;
}

std::string Enciphered(const std::string& plain) { return EncipherTable(plain, TableKey()); }

std::string Flipped(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  return bytes;
}

const TableFile& kLists = kTableFiles[kListsFile];          // three fields a row
const TableFile& kTriggers = kTableFiles[kTriggersFile];    // a header, eight or more fields
const TableFile& kValidation = kTableFiles[kValidationListsFile];  // two fields a row

const std::string kThreeRows = "L,A,1\nL,B,2\nL,C,3\n";  // 18 bytes: three blocks with filler

TEST(TableReadingTest, DamageIsNamedByFileAndRow) {
  const struct {
    const char* what;
    const TableFile& table;
    std::string bytes;
    std::vector<std::string> damage;
  } cases[] = {
      {"sound", kLists, Enciphered(kThreeRows), {}},
      {"sound, the last line without its line feed", kLists, Enciphered("L,A,1\nL,B,2"), {}},
      {"sound, with a header", kTriggers, Enciphered("head\nT,F,C,R,H,,R,\n"), {}},
      {"sound, a blank line at the very end", kLists, Enciphered(kThreeRows + "\n"), {}},
      {"a blank line in the middle", kLists, Enciphered("L,A,1\n\nL,C,3\n"),
       {"Lists.csv.enc, row 2: reading stopped here but the text goes on (a blank line)"}},
      {"a blank first line", kValidation, Enciphered("\nAGE,1\n"),
       {"ValidationLists.csv.enc, row 1: reading stopped here but the text goes on (a blank "
        "line)"}},
      {"a ragged row", kLists, Enciphered("L,A,1\nL,B\nL,C,3\n"),
       {"Lists.csv.enc, row 2: reading stopped here but the text goes on (2 fields where each "
        "row has 3)"}},
      {"a short trigger row after the header", kTriggers, Enciphered("head\nT,F,C\n"),
       {"TriggerAndRulesToHrg.csv.enc, row 2: reading stopped here but the text goes on (3 "
        "fields where each row has 8 or more)"}},
      {"CRLF line ends", kLists, Enciphered("L,A,1\r\nL,B,2\r\n"),
       {"Lists.csv.enc, row 1: a field ends in a carriage return, as Windows line ends leave it "
        "(2 rows in all)"}},
      {"one carriage return", kLists, Enciphered("L,A,1\nL,B\r,2\n"),
       {"Lists.csv.enc, row 2: a field ends in a carriage return, as Windows line ends leave it "
        "(1 row)"}},
      {"an empty file", kLists, "", {"Lists.csv.enc, row 1: the table is empty"}},
      {"an empty file that should have a header", kTriggers, "",
       {"TriggerAndRulesToHrg.csv.enc, row 1: the table is empty"}},
      {"only the header", kTriggers, Enciphered("head\n"),
       {"TriggerAndRulesToHrg.csv.enc, row 2: the table is empty"}},
      // The second block is cut: row 2 keeps "L," and five meaningless bytes.
      {"cut inside a block", kLists, Enciphered(kThreeRows).substr(0, 13),
       {"Lists.csv.enc, row 2: reading stopped here but the text goes on (2 fields where each "
        "row has 3)",
        "Lists.csv.enc, row 2: the file ends inside a cipher block (13 bytes, not a whole "
        "number of 8)"}},
      // Whole blocks, but the last row ends in "L,C,": the cut shows only there.
      {"cut at a block inside a row", kLists, Enciphered(kThreeRows).substr(0, 16),
       {"Lists.csv.enc, row 3: reading stopped here but the text goes on (2 fields where each "
        "row has 3)"}},
      {"a flipped byte", kLists, Flipped(Enciphered(kThreeRows), 9),
       {"Lists.csv.enc, row 2: reading stopped here but the text goes on (2 fields where each "
        "row has 3)"}},
      {"a plain file in place of the enciphered one", kLists, kThreeRows,
       {"Lists.csv.enc, row 1: reading stopped here but the text goes on (1 field where each "
        "row has 3)",
        "Lists.csv.enc, row 2: the file ends inside a cipher block (18 bytes, not a whole "
        "number of 8)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading reading = Read(c.table, c.bytes);
    EXPECT_EQ(reading.damage, c.damage);
    EXPECT_EQ(reading.rows, PlainRows(c.table, c.bytes)) << "damage must change no row";
  }
}

// A table whose rows cross the reader's chunks is read whole and says nothing.
TEST(TableReadingTest, ALargeSoundTableIsSilent) {
  std::string plain;
  for (int n = 0; n < 3000; ++n) plain += "List" + std::to_string(n % 7) + ",C" +
                                          std::to_string(n) + "," + std::to_string(n) + "\n";
  const Reading reading = Read(kLists, Enciphered(plain));
  EXPECT_EQ(reading.rows.size(), 3000u);
  EXPECT_EQ(reading.damage, std::vector<std::string>{});
}

}  // namespace
}  // namespace tessel
