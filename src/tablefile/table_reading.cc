#include "tablefile/table_reading.h"

#include <utility>

#include "tablefile/blowfish.h"

namespace tessel {

namespace {

bool AnyFieldEndsInCarriageReturn(const std::vector<std::string>& fields) {
  for (const std::string& field : fields) {
    if (!field.empty() && field.back() == '\r') return true;
  }
  return false;
}

std::string Fields(int n) { return std::to_string(n) + (n == 1 ? " field" : " fields"); }

}  // namespace

TableReading::TableReading(const TableFile& table, std::string name,
                           std::vector<std::string>* damage)
    : table_(table), name_(std::move(name)), damage_(damage) {}

bool TableReading::Open(const std::string& path, std::string_view key) {
  Restart();
  return reader_.Open(path, key, table_.dialect);
}

void TableReading::OpenBytes(std::string bytes, std::string_view key) {
  Restart();
  reader_.OpenBytes(std::move(bytes), key, table_.dialect);
}

void TableReading::Restart() {
  row_ = table_.dialect.has_header ? 1 : 0;
  stop_count_ = 0;
  carriage_return_rows_ = 0;
  first_carriage_return_ = 0;
}

bool TableReading::Next() {
  const int count = reader_.NextRow();
  if (!table_.shape.Accepts(count)) {
    stop_count_ = count;
    return false;
  }
  ++row_;
  if (AnyFieldEndsInCarriageReturn(reader_.fields()) && carriage_return_rows_++ == 0) {
    first_carriage_return_ = row_;
  }
  return true;
}

void TableReading::Note(int row, const std::string& what) {
  if (damage_) damage_->push_back(name_ + ", row " + std::to_string(row) + ": " + what);
}

std::string TableReading::DescribeStop() const {
  if (stop_count_ == 1 && reader_.fields().size() == 1 && reader_.fields()[0].empty()) {
    return "a blank line";
  }
  return Fields(stop_count_) + " where each row has " + std::to_string(table_.shape.count) +
         (table_.shape.or_more ? " or more" : "");
}

void TableReading::Finish() {
  const int stop_row = row_ + 1;
  // Read before the rest of the file moves on: what the row that ended the table held, and
  // where a table without rows begins (after its header line, when there is one).
  const std::string stop = DescribeStop();
  const int first_row = table_.dialect.has_header && reader_.lines() > 0 ? 2 : 1;
  const bool ended_at_text_end = reader_.OnlyFillerRemains();
  if (carriage_return_rows_ > 0) {
    Note(first_carriage_return_,
         "a field ends in a carriage return, as Windows line ends leave it (" +
             std::to_string(carriage_return_rows_) +
             (carriage_return_rows_ == 1 ? " row" : " rows in all") + ")");
  }
  if (!ended_at_text_end) {
    Note(stop_row, "reading stopped here but the text goes on (" + stop + ")");
  } else if (row_ == (table_.dialect.has_header ? 1 : 0)) {
    Note(first_row, "the table is empty");
  }
  const uint64_t length = reader_.bytes_read();
  if (length % Blowfish::kBlockSize != 0) {
    Note(reader_.lines() + 1, "the file ends inside a cipher block (" + std::to_string(length) +
                                  " bytes, not a whole number of " +
                                  std::to_string(Blowfish::kBlockSize) + ")");
  }
}

}  // namespace tessel
