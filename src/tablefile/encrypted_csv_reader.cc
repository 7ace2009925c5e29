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
  last_row_filler_ = true;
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
  // Whether the row is only the NUL filler of the last block, or blank: no byte of text at all.
  bool filler = true;
  for (;;) {
    if (pos_ >= size_ && CanRead()) ReadChunk();
    while (pos_ < size_) {
      const char c = static_cast<char>(buffer_[pos_++]);
      if (c == dialect_.quote) {
        in_quotes = !in_quotes;
        filler = false;
      } else if (!in_quotes && c == dialect_.delimiter) {
        fields_.emplace_back();
        filler = false;
      } else if (!in_quotes && c == '\n') {
        ++lines_;
        last_row_filler_ = filler;
        return static_cast<int>(fields_.size());
      } else {
        if (c != '\0') filler = false;
        fields_.back().push_back(c);
      }
    }
    // Only a full chunk can have more after it; CanRead guards against a stream that failed
    // without a short read, which would otherwise spin here.
    if (size_ != kChunkSize || !CanRead()) break;
  }
  last_row_filler_ = filler;
  if (fields_.back().empty()) fields_.pop_back();
  return static_cast<int>(fields_.size());
}

bool EncryptedCsvReader::OnlyFillerRemains() {
  bool filler = last_row_filler_;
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
