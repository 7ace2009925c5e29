// Reads comma-separated text as RFC 4180 describes it, one record at a time: fields separated
// by one delimiter byte, records ended by a line feed or a carriage return and line feed, quoted
// fields that may hold the delimiter, line ends and doubled quotes. A byte-order mark at the
// very start is skipped; every other byte is kept as it is (extracts come in UTF-8 and in
// Latin-1 alike). A record that cannot be read (text after a closing quote, a quote that runs
// to the end of the input) is still returned, with its error set and the reading picked up
// again after it, so that one bad row never stops a run. Lines with no bytes at all are not
// records. Reads from a file descriptor in blocks, or from text in memory; memory stays at
// one block plus the longest record. Not thread-safe.
#ifndef TESSEL_TOOLS_TABULAR_CSV_READER_H_
#define TESSEL_TOOLS_TABULAR_CSV_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "raw_buffer.h"

namespace tessel::tabular {

struct CsvRecord {
  std::vector<std::string_view> fields;  // valid until the next call of Next
  int64_t line = 0;                      // the line the record starts on, from 1
  int64_t last_line = 0;  // the line it ends on (a later one when a field holds a line feed)
  std::string error;                     // set when the record could not be read as written
  // With KeepRawBytes: the input's bytes the record was read from, blank lines before it and
  // its line end included, and the line they start on; valid until the next call of Next.
  std::string_view raw;
  int64_t raw_line = 0;
  // How many fields the record has: fields.size(), but with KeepFieldsUpTo, where `fields`
  // may hold only the first ones.
  std::size_t field_count = 0;
  // Set for a record whose fields are the bytes of one line of the input as they lie, none
  // holding a reverse solidus, a byte below 0x20 or 0xEF (which may start a byte-order mark):
  // such fields go into a JSON string or a CSV cell as they are, with no byte looked at.
  // Then `line_bytes` is the length of the line (at least the bytes of all fields together),
  // and the bytes up to `readable_end` may be read (not used) past the end of any field, so
  // that a short field may be copied a word at a time. Both describe the fields as the reader
  // gave them: a caller that points `fields` elsewhere clears `plain`.
  bool plain = false;
  std::size_t line_bytes = 0;
  const char* readable_end = nullptr;
};

class CsvReader {
 public:
  // A record longer than this is refused: no extract has one, and holding it would not keep
  // memory flat.
  static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 30;

  enum class Status { kRecord, kEnd, kError };

  // How much is read at a time.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  // Reads `fd` (not closed here) `block_bytes` at a time. REQUIRES: `delimiter` is neither a
  // quote nor a line end; `block_bytes` is at least 3.
  CsvReader(int fd, char delimiter, std::size_t block_bytes = kBlockBytes);
  // Reads `text`, which must outlive the reader.
  CsvReader(std::string_view text, char delimiter);

  // Reads `text` next, as the rest of an input whose line `line` it starts on: bytes of records
  // another reader gave as CsvRecord::raw read back into the same records. No byte-order mark
  // is looked for. REQUIRES: the reader reads text, not a descriptor.
  void Restart(std::string_view text, int64_t line);

  // Makes every record carry its raw bytes (CsvRecord::raw), so that where it is parsed in full
  // may be another process than where it was found.
  void KeepRawBytes() { keep_raw_ = true; }
  // Lets a record read from the block as it lies (no quote, no carriage return) hold only its
  // first `count` fields, the others only counted: what a caller that looks at none of them
  // saves (every other record still holds all).
  void KeepFieldsUpTo(std::size_t count) { wanted_fields_ = count; }

  // The next record in *record. kError is a failure to read the input itself (error() says
  // why); a record that cannot be parsed is a kRecord with record->error set.
  Status Next(CsvRecord* record);

  // Bytes of the input consumed so far.
  uint64_t bytes_consumed() const { return consumed_; }
  const std::string& error() const { return error_; }

 private:
  // Makes at least one more byte available at at_; false at the end of the input or on a
  // read error (error_ set).
  bool Fill();
  bool AtEnd() { return at_ == end_ && !Fill(); }
  // The fields of one quoted field from just after its opening quote; false when the input
  // ended inside it.
  bool ReadQuoted(CsvRecord* record);
  void ReadUnquoted();
  // The record of a line that the block holds whole, with neither quote nor carriage return,
  // read without copying its fields; false (nothing taken) for any other.
  bool ReadPlainLine(CsvRecord* record);
  void SkipByteOrderMark();
  void MarkStops();
  void Take(std::size_t count) {
    if (keep_raw_) raw_.append(at_, count);
    at_ += count;
    consumed_ += count;
  }

  int fd_ = -1;
  char delimiter_;
  std::size_t block_bytes_ = kBlockBytes;
  bool stops_[256] = {};  // the bytes that end an unquoted field
  // Not cleared when made: read() fills what is read of it.
  tools::RawBuffer block_;
  const char* at_ = nullptr;
  const char* end_ = nullptr;
  bool eof_ = false;
  bool started_ = false;
  int64_t line_ = 1;  // the line at_ is on
  uint64_t consumed_ = 0;
  std::string cells_;                // the current record's field bytes, end to end
  std::vector<std::size_t> bounds_;  // where each field ends in cells_
  std::string error_;
  bool keep_raw_ = false;
  std::size_t wanted_fields_ = ~std::size_t{0};
  std::string raw_;  // the current record's bytes, with KeepRawBytes
};

}  // namespace tessel::tabular

#endif  // TESSEL_TOOLS_TABULAR_CSV_READER_H_
