// Reads one table file the way its loader takes it: the rows whose field count fits the file's
// shape, numbered as the file's lines (from 1, header included), up to the first row that does
// not fit, which ends the table. Finish then reads the rest of the file and notes as damage
// what shows the table is not the text that was meant: reading stopped before the end of the
// text (the NUL filler of the last cipher block aside), a length that is not whole cipher
// blocks, a field ending in a carriage return, a table without rows. Damage is only noted; the
// rows read are exactly those of a reader that looks for none.
// Not thread-safe: one reading per file and load.
#ifndef TESSEL_TABLEFILE_TABLE_READING_H_
#define TESSEL_TABLEFILE_TABLE_READING_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tablefile/encrypted_csv_reader.h"
#include "tablefile/table_files.h"

namespace tessel {

class TableReading {
 public:
  // `name` is how messages call the file (for example "Lists.csv.enc"); damage lines are
  // appended to `damage`, which may be null when nobody wants them.
  TableReading(const TableFile& table, std::string name, std::vector<std::string>* damage);
  TableReading(const TableReading&) = delete;
  TableReading& operator=(const TableReading&) = delete;

  // False when the file cannot be opened.
  bool Open(const std::string& path, std::string_view key);
  // Reads enciphered `bytes` held in memory as if they were the file.
  void OpenBytes(std::string bytes, std::string_view key);

  // Reads the next row; false at the first row the table does not accept (the end included).
  bool Next();
  // The row Next last accepted and its number, valid until the next call.
  const std::vector<std::string>& fields() const { return reader_.fields(); }
  int row() const { return row_; }

  // After Next returned false: reads the rest of the file and notes the damage seen.
  void Finish();

  const std::string& name() const { return name_; }

 private:
  void Restart();
  void Note(int row, const std::string& what);
  // What the row that ended the table held, for a person.
  std::string DescribeStop() const;

  const TableFile& table_;
  std::string name_;
  std::vector<std::string>* damage_;
  EncryptedCsvReader reader_;
  int row_ = 0;
  int stop_count_ = 0;             // fields of the row that ended the table
  int carriage_return_rows_ = 0;   // accepted rows with a field that ends in one
  int first_carriage_return_ = 0;  // the first such row
};

}  // namespace tessel

#endif  // TESSEL_TABLEFILE_TABLE_READING_H_
