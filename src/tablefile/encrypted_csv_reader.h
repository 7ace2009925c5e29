// Reads an enciphered table file row by row: 4096-byte chunks are deciphered in place in a
// buffer inside the reader (no whole-file copy) and split into fields by a CsvDialect. It
// knows nothing about what rows mean; each table loader makes one, reads one file and drops it.
// Damaged or wrongly keyed files only give meaningless rows; reading never leaves the buffer.
// Not thread-safe: one reader per load.
#ifndef TESSEL_TABLEFILE_ENCRYPTED_CSV_READER_H_
#define TESSEL_TABLEFILE_ENCRYPTED_CSV_READER_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tablefile/blowfish.h"
#include "tablefile/csv_dialect.h"

namespace tessel {

class EncryptedCsvReader {
 public:
  static constexpr int32_t kChunkSize = 4096;

  EncryptedCsvReader() = default;
  EncryptedCsvReader(const EncryptedCsvReader&) = delete;
  EncryptedCsvReader& operator=(const EncryptedCsvReader&) = delete;

  // Keys the cipher with `key` and opens `path` (a full path) for binary reading; with a header
  // dialect, also skips past the first line feed, however many chunks away it is. True when
  // the file is open and readable. After false, NextRow returns 0.
  bool Open(const std::string& path, std::string_view key, const CsvDialect& dialect);
  // The same over enciphered `bytes` held in memory, read exactly as a file of those bytes.
  void OpenBytes(std::string bytes, std::string_view key, const CsvDialect& dialect);

  // Reads the next row and returns its field count: 0 at the end of the file (and on every
  // call after it), 1 for an empty line. A final empty field at the end of the file is dropped,
  // so that a last line without its line feed still counts what it holds.
  int NextRow();

  // After the row that ended a table: reads the rest of the file and says whether that row and
  // everything after it are only the NUL filler of the last cipher block (or nothing), that is,
  // whether the table ended where the file's text did.
  bool OnlyFillerRemains();

  // Line feeds that ended a line so far, the header's included.
  int lines() const { return lines_; }
  // Bytes read from the file so far: its length once the end was reached.
  uint64_t bytes_read() const { return bytes_read_; }

  // The fields of the row NextRow last read, valid until the next call.
  const std::vector<std::string>& fields() const { return fields_; }
  // REQUIRES: i < the count NextRow returned.
  const std::string& field(std::size_t i) const { return fields_[i]; }

 private:
  bool CanRead() const { return stream_ && !stream_->fail(); }
  // Keys the cipher, takes `stream` and skips the header; false when the stream cannot be read.
  bool Start(std::unique_ptr<std::istream> stream, std::string_view key,
             const CsvDialect& dialect);
  // Reads up to kChunkSize bytes from the start of the buffer and deciphers them in place.
  void ReadChunk();
  void SkipHeader();
  // Whether the row NextRow last read held nothing but NUL bytes (or nothing: a blank line).
  bool LastRowIsFiller() const;

  Blowfish cipher_;
  std::unique_ptr<std::istream> stream_;  // a file, or bytes in memory
  int32_t pos_ = 0;   // next unread byte of buffer_
  int32_t size_ = 0;  // bytes the last read delivered
  // A final chunk whose size is not a multiple of the block deciphers its last block whole,
  // with the stale bytes after it; kChunkSize is a multiple of the block, so that stays inside.
  uint8_t buffer_[kChunkSize] = {};
  std::vector<std::string> fields_;
  CsvDialect dialect_;
  int lines_ = 0;
  uint64_t bytes_read_ = 0;
  bool row_has_structure_ = false;  // the row NextRow last read had a quote or a delimiter
};

}  // namespace tessel

#endif  // TESSEL_TABLEFILE_ENCRYPTED_CSV_READER_H_
