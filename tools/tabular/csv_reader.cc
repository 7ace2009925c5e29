#include "tabular/csv_reader.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tessel::tabular {

namespace {

// How many of the sixteen low bits of `bits` are set, by adds of bit fields: without the
// instruction for it (not in the baseline the build targets), __builtin_popcount is a call.
std::size_t BitsSet(unsigned bits) {
  bits = bits - ((bits >> 1) & 0x5555u);
  bits = (bits & 0x3333u) + ((bits >> 2) & 0x3333u);
  bits = (bits + (bits >> 4)) & 0x0F0Fu;
  return (bits + (bits >> 8)) & 0x1Fu;
}

// Where ReadPlainLine writes the next field (`slot`) and where it must stop to make more room
// or stop keeping fields (`limit`).
struct FieldRoom {
  std::string_view* slot;
  std::string_view* limit;

  // For `*fields` with the next field at `slot`, keeping `wanted` at most.
  static FieldRoom Of(std::vector<std::string_view>* fields, std::string_view* slot,
                      std::size_t wanted) {
    std::string_view* const first = fields->data();
    return {slot, first + std::min(fields->size(), wanted)};
  }
  // At `limit`: the room made longer, at least twice, or a null slot when `wanted` are kept.
  // Apart, so that the loop that finds fields stays small.
  __attribute__((noinline)) static FieldRoom More(std::vector<std::string_view>* fields,
                                                  std::string_view* slot, std::size_t wanted) {
    const std::size_t kept = static_cast<std::size_t>(slot - fields->data());
    if (kept >= wanted) return {nullptr, nullptr};
    fields->resize(std::max<std::size_t>(16, 2 * fields->size()));
    return Of(fields, fields->data() + kept, wanted);
  }
};

}  // namespace

CsvReader::CsvReader(int fd, char delimiter, std::size_t block_bytes)
    : fd_(fd), delimiter_(delimiter), block_bytes_(std::max<std::size_t>(3, block_bytes)) {
  MarkStops();
}

CsvReader::CsvReader(std::string_view text, char delimiter)
    : delimiter_(delimiter), at_(text.data()), end_(text.data() + text.size()), eof_(true) {
  MarkStops();
}

void CsvReader::Restart(std::string_view text, int64_t line) {
  at_ = text.data();
  end_ = text.data() + text.size();
  eof_ = true;
  started_ = true;
  line_ = line;
  error_.clear();
}

void CsvReader::MarkStops() {
  for (char c : {delimiter_, '\n', '\r'}) stops_[static_cast<unsigned char>(c)] = true;
}

bool CsvReader::Fill() {
  if (fd_ < 0 || eof_) return false;
  if (block_.size() == 0) block_.resize(block_bytes_);
  // Unread bytes move to the front: only the byte-order mark looks ahead past at_.
  std::size_t left = static_cast<std::size_t>(end_ - at_);
  if (left > 0 && at_ != block_.data()) std::memmove(block_.data(), at_, left);
  at_ = block_.data();
  end_ = at_ + left;
  for (;;) {
    ssize_t n = read(fd_, block_.data() + left, block_.size() - left);
    if (n > 0) {
      end_ += n;
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    error_ = std::strerror(errno);
    eof_ = true;
    return false;
  }
}

void CsvReader::SkipByteOrderMark() {
  while (end_ - at_ < 3 && Fill()) {
  }
  if (end_ - at_ >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) Take(3);
}

void CsvReader::ReadUnquoted() {
  for (;;) {
    if (at_ == end_ && !Fill()) return;
    const char* p = at_;
    while (p < end_ && !stops_[static_cast<unsigned char>(*p)]) ++p;
    cells_.append(at_, static_cast<std::size_t>(p - at_));
    Take(static_cast<std::size_t>(p - at_));
    if (at_ == end_) continue;
    if (*at_ != '\r') return;
    // A carriage return belongs to the line end only right before a line feed (or the end).
    Take(1);
    if (AtEnd() || *at_ == '\n') return;
    cells_.push_back('\r');
  }
}

bool CsvReader::ReadQuoted(CsvRecord* record) {
  for (;;) {
    if (AtEnd()) return false;
    const void* quote = std::memchr(at_, '"', static_cast<std::size_t>(end_ - at_));
    const char* stop = quote ? static_cast<const char*>(quote) : end_;
    line_ += std::count(at_, stop, '\n');
    cells_.append(at_, static_cast<std::size_t>(stop - at_));
    Take(static_cast<std::size_t>(stop - at_));
    if (cells_.size() > kMaxRecordBytes) {
      error_ = "line " + std::to_string(record->line) + " starts a record longer than 1 GiB";
      return false;
    }
    if (!quote) continue;
    Take(1);
    if (AtEnd()) return true;
    if (*at_ != '"') return true;
    cells_.push_back('"');  // a doubled quote stands for one
    Take(1);
  }
}

bool CsvReader::ReadPlainLine(CsvRecord* record) {
  // Blank lines, quotes and carriage returns, and a line that the block does not hold whole,
  // take the careful way.
  if (!error_.empty() || at_ == end_ || *at_ == '\n' || *at_ == '\r') return false;
  // One pass over the line's bytes finds its fields, its end and any byte that makes it a
  // line for the careful way. Every field is unquoted and ends at the delimiter or the line
  // feed: the fields are the block's own bytes, which stay put until the next call.
  std::vector<std::string_view>& fields = record->fields;
  const char* start = at_;
  std::size_t counted = 0;  // fields past the wanted ones, only counted
  const char* line_end = nullptr;
  // The fields are written over those of the record before, which mostly had as many, and
  // the vector is sized to them at the end: one compare a field, of where the next goes with
  // where the room or the fields wanted end (`limit`), rather than checks of the vector's
  // capacity and of a count.
  FieldRoom room = FieldRoom::Of(&fields, fields.data(), wanted_fields_);
  std::string_view* slot = room.slot;
  std::string_view* limit = room.limit;
  // The fields that end at the delimiters at `p` plus each set bit of `ends`, in order.
  auto take = [&](const char* p, unsigned ends) __attribute__((always_inline)) {
    for (; ends != 0; ends &= ends - 1) {
      if (slot == limit) {
        room = FieldRoom::More(&fields, slot, wanted_fields_);
        if (!room.slot) {
          counted += BitsSet(ends);
          return;
        }
        slot = room.slot;
        limit = room.limit;
      }
      const char* end = p + __builtin_ctz(ends);
      *slot++ = std::string_view(start, static_cast<std::size_t>(end - start));
      start = end + 1;
    }
  };
  // Whether a byte of the line is one that keeps it from being plain (CsvRecord::plain).
  bool odd = false;
  const char* p = at_;
#ifdef __SSE2__
  const __m128i delimiter = _mm_set1_epi8(delimiter_);
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i carriage = _mm_set1_epi8('\r');
  const __m128i solidus = _mm_set1_epi8('\\');
  const __m128i mark = _mm_set1_epi8(static_cast<char>(0xEF));
  const __m128i below = _mm_set1_epi8(0x1F);
  unsigned odd_bits = 0;
  for (; end_ - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, delimiter)));
    const unsigned others = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, feed),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, carriage)))));
    // The line feed is below 0x20 too: only the bytes before it count.
    const unsigned strange = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, solidus), _mm_cmpeq_epi8(bytes, mark)),
        _mm_cmpeq_epi8(_mm_max_epu8(bytes, below), below))));
    if (others != 0) {
      const int first = __builtin_ctz(others);
      if (p[first] != '\n') {
        fields.clear();
        return false;
      }
      take(p, ends & ((1u << first) - 1));
      odd_bits |= strange & ((1u << first) - 1);
      line_end = p + first;
      break;
    }
    odd_bits |= strange;
    take(p, ends);
  }
  odd = odd_bits != 0;
#endif
  for (; !line_end && p != end_; ++p) {
    const char c = *p;
    if (c == delimiter_) {
      take(p, 1);
    } else if (c == '\n') {
      line_end = p;
    } else if (c == '"' || c == '\r') {
      break;
    } else if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == '\xEF') {
      odd = true;
    }
  }
  if (!line_end) {
    fields.clear();
    return false;
  }
  const std::size_t length = static_cast<std::size_t>(line_end - at_);
  if (slot == limit) {
    room = FieldRoom::More(&fields, slot, wanted_fields_);
    slot = room.slot;
  }
  if (slot) {
    *slot++ = std::string_view(start, static_cast<std::size_t>(line_end - start));
  } else {
    slot = fields.data() + std::min(fields.size(), wanted_fields_);
    ++counted;
  }
  const std::size_t kept = static_cast<std::size_t>(slot - fields.data());
  fields.resize(kept);
  record->field_count = kept + counted;
  record->plain = !odd;
  record->line_bytes = length;
  record->readable_end = end_;
  record->line = line_;
  record->last_line = line_;
  ++line_;
  // Its raw bytes are the block's too: no copy.
  if (keep_raw_) record->raw = std::string_view(at_, length + 1);
  at_ += length + 1;
  consumed_ += length + 1;
  return true;
}

CsvReader::Status CsvReader::Next(CsvRecord* record) {
  if (!started_) {
    started_ = true;
    SkipByteOrderMark();
  }
  record->error.clear();
  record->last_line = 0;
  record->field_count = 0;
  record->plain = false;
  if (keep_raw_) {
    raw_.clear();
    record->raw_line = line_;
  }
  // The fields are left as they were for ReadPlainLine to write over.
  if (ReadPlainLine(record)) return Status::kRecord;
  record->fields.clear();
  cells_.clear();
  bounds_.clear();
  // Lines without a byte are no records: a file that ends with an extra line feed, or blank
  // lines between blocks of rows.
  for (;;) {
    if (AtEnd()) return error_.empty() ? Status::kEnd : Status::kError;
    if (*at_ == '\n') {
      Take(1);
      ++line_;
      continue;
    }
    if (*at_ == '\r') {
      Take(1);
      if (AtEnd()) return error_.empty() ? Status::kEnd : Status::kError;
      if (*at_ == '\n') continue;
      cells_.push_back('\r');
    }
    break;
  }
  record->line = line_;
  for (;;) {
    const std::size_t field_start = cells_.size();
    // Only a quote that opens a field quotes it; one after a lone carriage return is data.
    if (!AtEnd() && *at_ == '"' && !(bounds_.empty() && field_start > 0)) {
      Take(1);
      const int64_t opened = line_;
      if (!ReadQuoted(record)) {
        if (!error_.empty()) return Status::kError;
        if (record->error.empty()) {
          record->error = "the quoted field opened on line " + std::to_string(opened) +
                          " runs to the end of the file";
        }
        bounds_.push_back(cells_.size());
        break;
      }
      // What may follow a closing quote: a delimiter, a line end or the end of the input.
      if (!AtEnd() && *at_ != delimiter_ && *at_ != '\n') {
        bool line_end = false;
        if (*at_ == '\r') {
          Take(1);
          line_end = AtEnd() || *at_ == '\n';
          if (!line_end) cells_.push_back('\r');
        }
        if (!line_end) {
          if (record->error.empty()) {
            record->error = "text follows the closing quote of field " +
                            std::to_string(bounds_.size() + 1);
          }
          ReadUnquoted();
        }
      }
    } else {
      ReadUnquoted();
    }
    bounds_.push_back(cells_.size());
    if (cells_.size() > kMaxRecordBytes) {
      error_ = "line " + std::to_string(record->line) + " starts a record longer than 1 GiB";
      return Status::kError;
    }
    if (AtEnd()) break;
    if (*at_ == delimiter_) {
      Take(1);
      continue;
    }
    // A line feed: the record ends.
    Take(1);
    record->last_line = line_;
    ++line_;
    break;
  }
  if (record->last_line == 0) record->last_line = line_;
  if (!error_.empty()) return Status::kError;
  if (keep_raw_) record->raw = raw_;
  std::size_t start = 0;
  record->fields.reserve(bounds_.size());
  for (std::size_t end : bounds_) {
    record->fields.emplace_back(cells_.data() + start, end - start);
    start = end;
  }
  record->field_count = record->fields.size();
  return Status::kRecord;
}

}  // namespace tessel::tabular
