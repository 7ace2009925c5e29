#include "tablefile/encrypted_csv_reader.h"

namespace tessel {

static_assert(EncryptedCsvReader::kChunkSize % Blowfish::kBlockSize == 0,
              "cipher blocks must never straddle two chunks");

bool EncryptedCsvReader::Open(const std::string& path, std::string_view key,
                              const CsvDialect& dialect) {
  cipher_.SetKey(key);
  if (file_.is_open()) file_.close();
  file_.clear();
  file_.open(path, std::ios::in | std::ios::binary);
  dialect_ = dialect;
  pos_ = 0;
  size_ = 0;
  fields_.clear();
  if (!CanRead()) return false;
  if (dialect_.has_header) SkipHeader();
  return true;
}

void EncryptedCsvReader::ReadChunk() {
  pos_ = 0;
  file_.read(reinterpret_cast<char*>(buffer_), kChunkSize);
  // A short read sets the stream's end and failure flags, so no further read happens.
  size_ = static_cast<int32_t>(file_.gcount());
  if (size_ > 0) cipher_.DecipherBuffer(buffer_, buffer_, static_cast<std::size_t>(size_));
}

void EncryptedCsvReader::SkipHeader() {
  for (;;) {
    ReadChunk();
    while (pos_ < size_) {
      if (buffer_[pos_++] == '\n') return;
    }
    if (size_ != kChunkSize || !CanRead()) return;
  }
}

int EncryptedCsvReader::NextRow() {
  fields_.clear();
  fields_.emplace_back();
  bool in_quotes = false;
  for (;;) {
    if (pos_ >= size_ && CanRead()) ReadChunk();
    while (pos_ < size_) {
      const char c = static_cast<char>(buffer_[pos_++]);
      if (c == dialect_.quote) {
        in_quotes = !in_quotes;
      } else if (!in_quotes && c == dialect_.delimiter) {
        fields_.emplace_back();
      } else if (!in_quotes && c == '\n') {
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

}  // namespace tessel
