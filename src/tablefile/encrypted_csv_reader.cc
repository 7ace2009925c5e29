#include "tablefile/encrypted_csv_reader.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace tessel {

static_assert(EncryptedCsvReader::kChunkSize % Blowfish::kBlockSize == 0,
              "cipher blocks must never straddle two chunks");

bool EncryptedCsvReader::Open(const std::string& path, std::string_view key,
                              const CsvDialect& dialect) {
  return Start(std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary), key,
               dialect);
}

void EncryptedCsvReader::OpenBytes(std::string bytes, std::string_view key,
                                   const CsvDialect& dialect) {
  Start(std::make_unique<std::istringstream>(std::move(bytes), std::ios::in | std::ios::binary),
        key, dialect);
}

bool EncryptedCsvReader::Start(std::unique_ptr<std::istream> stream, std::string_view key,
                               const CsvDialect& dialect) {
  cipher_.SetKey(key);
  // A file that does not open leaves its stream failed.
  stream_ = std::move(stream);
  dialect_ = dialect;
  pos_ = 0;
  size_ = 0;
  fields_.clear();
  lines_ = 0;
  bytes_read_ = 0;
  row_has_structure_ = false;
  if (!CanRead()) return false;
  if (dialect_.has_header) SkipHeader();
  return true;
}

void EncryptedCsvReader::ReadChunk() {
  pos_ = 0;
  stream_->read(reinterpret_cast<char*>(buffer_), kChunkSize);
  // A short read sets the stream's end and failure flags, so no further read happens.
  size_ = static_cast<int32_t>(stream_->gcount());
  bytes_read_ += static_cast<uint64_t>(size_);
  if (size_ > 0) cipher_.DecipherBuffer(buffer_, buffer_, static_cast<std::size_t>(size_));
}

void EncryptedCsvReader::SkipHeader() {
  for (;;) {
    ReadChunk();
    while (pos_ < size_) {
      if (buffer_[pos_++] == '\n') {
        ++lines_;
        return;
      }
    }
    if (size_ != kChunkSize || !CanRead()) return;
  }
}

int EncryptedCsvReader::NextRow() {
  fields_.clear();
  fields_.emplace_back();
  bool in_quotes = false;
  // A quote or a delimiter makes the row text, whatever its fields hold; other bytes are looked
  // at only when the row turns out to end a table.
  row_has_structure_ = false;
  for (;;) {
    if (pos_ >= size_ && CanRead()) ReadChunk();
    while (pos_ < size_) {
      const char c = static_cast<char>(buffer_[pos_++]);
      if (c == dialect_.quote) {
        in_quotes = !in_quotes;
        row_has_structure_ = true;
      } else if (!in_quotes && c == dialect_.delimiter) {
        fields_.emplace_back();
        row_has_structure_ = true;
      } else if (!in_quotes && c == '\n') {
        ++lines_;
        return static_cast<int>(fields_.size());
      } else {
        fields_.back().push_back(c);
      }
    }
    // Only a full chunk can have more after it; CanRead guards against a stream that failed
    // without a short read, which would otherwise spin here.
    if (size_ != kChunkSize || !CanRead()) break;
  }
  if (fields_.back().empty()) fields_.pop_back();
  return static_cast<int>(fields_.size());
}

bool EncryptedCsvReader::LastRowIsFiller() const {
  if (row_has_structure_) return false;
  for (const std::string& field : fields_) {
    if (field.find_first_not_of('\0') != std::string::npos) return false;
  }
  return true;
}

bool EncryptedCsvReader::OnlyFillerRemains() {
  bool filler = LastRowIsFiller();
  for (;;) {
    if (pos_ >= size_ && CanRead()) ReadChunk();
    for (; pos_ < size_; ++pos_) {
      if (buffer_[pos_] == '\n') ++lines_;
      // Blank lines after the end are no more text than the filler is.
      if (buffer_[pos_] != '\0' && buffer_[pos_] != '\n') filler = false;
    }
    if (size_ != kChunkSize || !CanRead()) return filler;
  }
}

}  // namespace tessel
