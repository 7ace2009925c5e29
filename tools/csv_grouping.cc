#include "csv_grouping.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tabular/unit_codec.h"

namespace tessel::tools {

namespace {

// What TableShaper makes of one answer: the byte counts of its parts, then the parts: the
// answer line, then the rows of each table in the order of TableText's members.
constexpr int kShapedParts = 6;

// The first byte of a context: what follows is the unit's rows, or the bytes they were read
// from.
constexpr char kUnitRows = 'U';
constexpr char kScannedRows = 'R';
// The context of a unit answered where it was read: the source still holds it.
constexpr char kHeldUnit = 'H';
using ShapedHead = uint32_t[kShapedParts];

std::string Reason(int error_number) { return std::strerror(error_number); }

int OpenExtract(const std::string& path, std::string* error) {
  if (path == "-") return STDIN_FILENO;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    errno = EISDIR;
    fd = -1;
  }
  if (fd < 0) *error = "cannot read " + path + ": " + Reason(errno);
  return fd;
}

}  // namespace

std::vector<std::string> ExtractNames(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const std::string& path : paths) names.push_back(path == "-" ? "standard input" : path);
  return names;
}

bool CheckExtracts(const std::vector<std::string>& paths, char delimiter,
                   const tabular::TabularGrouping& grouping, int64_t* total_bytes,
                   std::string* error, std::vector<std::vector<std::string>>* headers) {
  std::vector<std::vector<std::string>> names(paths.size());
  int64_t total = 0;
  bool known = true;
  for (std::size_t input = 0; input < paths.size(); ++input) {
    const std::string& path = paths[input];
    struct stat info;
    if (path == "-" || (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
                        !S_ISDIR(info.st_mode))) {
      // A pipe is read once only: its header is checked when its turn comes.
      known = false;
      if (path != "-" && access(path.c_str(), R_OK) != 0) {
        *error = "cannot read " + path + ": " + Reason(errno);
        return false;
      }
      continue;
    }
    int fd = OpenExtract(path, error);
    if (fd < 0) return false;
    if (fstat(fd, &info) == 0) total += info.st_size;
    tabular::CsvReader reader(fd, delimiter);
    tabular::CsvRecord header;
    tabular::CsvReader::Status status = reader.Next(&header);
    close(fd);
    if (status == tabular::CsvReader::Status::kError) {
      *error = "cannot read " + path + ": " + reader.error();
      return false;
    }
    if (status == tabular::CsvReader::Status::kEnd) continue;  // an empty file has no rows
    std::string problem;
    if (!grouping.CheckHeader(header, &problem)) {
      *error = path + ": " + problem;
      return false;
    }
    names[input].assign(header.fields.begin(), header.fields.end());
  }
  *total_bytes = known ? total : -1;
  if (known && headers) *headers = std::move(names);
  return true;
}

CsvExtractSource::CsvExtractSource(std::vector<std::string> paths, char delimiter,
                                   tabular::TabularGrouping* grouping)
    : paths_(std::move(paths)),
      names_(ExtractNames(paths_)),
      delimiter_(delimiter),
      grouping_(grouping) {}

CsvExtractSource::~CsvExtractSource() { CloseCurrent(); }

void CsvExtractSource::CloseCurrent() {
  if (reader_) consumed_before_ += reader_->bytes_consumed();
  reader_.reset();
  if (fd_ > STDIN_FILENO) close(fd_);
  fd_ = -1;
}

uint64_t CsvExtractSource::bytes_consumed() const {
  return consumed_before_ + (reader_ ? reader_->bytes_consumed() : 0);
}

std::string CsvExtractSource::Describe(SourcePosition position) const {
  if (position.input < 0 || static_cast<std::size_t>(position.input) >= names_.size()) {
    return "the input";
  }
  return names_[position.input] + " line " + std::to_string(position.number);
}

bool CsvExtractSource::OpenNext(std::string* error) {
  CloseCurrent();
  for (;;) {
    if (current_ + 1 >= static_cast<int>(paths_.size())) return true;
    ++current_;
    fd_ = OpenExtract(paths_[current_], error);
    if (fd_ < 0) return false;
    reader_ = std::make_unique<tabular::CsvReader>(fd_, delimiter_);
    if (grouping_->scan_only()) reader_->KeepRawBytes();
    tabular::CsvReader::Status status = reader_->Next(&record_);
    if (status == tabular::CsvReader::Status::kError) {
      *error = "cannot read " + names_[current_] + ": " + reader_->error();
      return false;
    }
    if (status == tabular::CsvReader::Status::kRecord) {
      std::string problem;
      if (!grouping_->StartInput(current_, record_, &problem)) {
        *error = names_[current_] + ": " + problem;
        return false;
      }
      if (grouping_->scan_only()) reader_->KeepFieldsUpTo(grouping_->scanned_fields());
      return true;
    }
    CloseCurrent();  // an empty file: on to the next
  }
}

RequestSource::Status CsvExtractSource::Next(std::string_view* request, std::string* error) {
  if (unit_) {
    // Its request and rows have been handed on: its room serves the next units.
    grouping_->PopUnit();
    unit_ = nullptr;
  }
  for (;;) {
    if ((unit_ = grouping_->PeekUnit()) != nullptr) {
      const tabular::UnitRow& first = unit_->rows.front();
      position_ = {first.input, first.line};
      context_.clear();
      if (in_process_) {
        context_.push_back(kHeldUnit);
      } else if (grouping_->scan_only()) {
        context_.push_back(kScannedRows);
        tabular::EncodeScannedUnit(*unit_, &context_);
      } else {
        context_.push_back(kUnitRows);
        tabular::EncodeUnitRows(*unit_, &context_);
      }
      *request = unit_->request;
      return Status::kRequest;
    }
    if (finished_) return Status::kEnd;
    if (!reader_) {
      if (!OpenNext(error)) return Status::kError;
      if (!reader_) {
        grouping_->Finish();
        finished_ = true;
      }
      continue;
    }
    switch (reader_->Next(&record_)) {
      case tabular::CsvReader::Status::kRecord:
        grouping_->AddRecord(record_);
        break;
      case tabular::CsvReader::Status::kEnd:
        CloseCurrent();
        break;
      case tabular::CsvReader::Status::kError:
        *error = "cannot read " + names_[current_] + ": " + reader_->error();
        return Status::kError;
    }
  }
}

TableShaper::TableShaper(tabular::TabularGrouping* grouping, bool answer_lines)
    : grouping_(grouping), answer_lines_(answer_lines) {}

std::string_view TableShaper::Request(std::string_view context, std::string_view request) {
  made_ = false;
  if (context.empty() || context.front() != kScannedRows) return request;
  // The source encodes every context it gives; anything else is a fault of this program.
  if (!tabular::DecodeScannedUnit(context.substr(1), &scanned_) ||
      !grouping_->RebuildUnit(scanned_, &unit_)) {
    std::abort();
  }
  made_ = true;
  return unit_.request;
}

void TableShaper::Shape(std::string_view context, std::string_view request,
                        std::string_view answer, std::string* out, RunSummary* summary) {
  const tabular::SpellUnit* unit = &unit_;
  if (!made_ && !context.empty() && context.front() == kHeldUnit) {
    if (!source_) std::abort();
    unit = &source_->held_unit();
  } else if (!made_) {
    if (context.empty() || context.front() != kUnitRows) {
      Request(context, request);
      if (!made_) std::abort();
    } else {
      unit_.request.assign(request);
      if (!tabular::DecodeUnitRows(context.substr(1), &unit_)) std::abort();
    }
  }
  made_ = false;
  request = unit->request;
  if (sink_) {
    grouping_->AddAnswerInPlace(*unit, answer, sink_->pending());
    if (summary) Count(*unit, summary);
    if (answer_lines_ && !request.empty()) sink_->WriteAnswerLine(answer);
    sink_->WritePending();
    return;
  }
  text_.Clear();
  grouping_->AddAnswer(*unit, answer, &text_);
  if (summary) Count(*unit, summary);
  const bool with_answer = answer_lines_ && !request.empty();
  const std::string_view parts[kShapedParts] = {
      with_answer ? answer : std::string_view(), text_.episodes, text_.spells, text_.unbundled,
      text_.lists, text_.errors};
  ShapedHead head;
  for (int i = 0; i < kShapedParts; ++i) {
    head[i] = static_cast<uint32_t>(parts[i].size() + (i == 0 && with_answer ? 1 : 0));
  }
  out->append(reinterpret_cast<const char*>(head), sizeof(head));
  for (int i = 0; i < kShapedParts; ++i) {
    out->append(parts[i]);
    if (i == 0 && with_answer) out->push_back('\n');
  }
}

void TableShaper::Count(const tabular::SpellUnit& unit, RunSummary* summary) {
  // Rows that were not grouped count as lines that were no request.
  for (const tabular::UnitRow& row : unit.rows) {
    if (!row.error.empty()) summary->AddFacts(grouping_->fields().name, facts_);
  }
  if (unit.request.empty()) return;
  // The answer as the tables read it, counted where it lies rather than read again or copied.
  summary->AddFactsOf(grouping_->fields().name, grouping_->last_digest());
}

TableSink::TableSink(tabular::TabularGrouping* grouping, AnswerWriter* answers)
    : grouping_(grouping), answers_(answers) {
  // Room for a table's text to pass kPendingBytes by the rows of a few answers without
  // growing again.
  for (std::string& text : pending_.texts) text.reserve(2 * kPendingBytes);
}

bool TableSink::Open(const std::string& folder, std::string* error) {
  // Made with its parents, as `mkdir -p` would.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    struct stat info;
    if (stat(part.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = "cannot make the folder " + part + ": " + Reason(errno);
      return false;
    }
  }
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  tabular::TableText headers;
  grouping_->Headers(&headers);
  const std::string* texts[5] = {&headers.episodes, &headers.spells, &headers.unbundled,
                                 &headers.lists, &headers.errors};
  for (int i = 0; i < 5; ++i) {
    if (i == 1 && !grouping_->has_spells()) continue;
    tables_[i] = std::make_unique<AnswerWriter>();
    if (!tables_[i]->Open(base + tabular::AnswerTables::kFileNames[i], error)) return false;
    if (!texts[i]->empty() && !tables_[i]->Write(*texts[i], error)) return false;
  }
  return true;
}

std::vector<int> TableSink::fds() const {
  std::vector<int> fds;
  for (const auto& table : tables_) {
    if (table) fds.push_back(table->fd());
  }
  return fds;
}

void TableSink::WriteAnswerLine(std::string_view answer) {
  if (!answers_ || !failure_.empty()) return;
  if (!answers_->Write(answer, &failure_)) return;
  answers_->Write("\n", &failure_);
}

void TableSink::WritePending(std::size_t bytes) {
  for (int i = 0; i < 5; ++i) {
    const std::string_view rows = pending_.Rows(i);
    if (rows.size() < bytes || rows.empty()) continue;
    // What the writer holds (the header) goes out first, so that a large text goes out
    // directly rather than through the writer's buffer.
    if (tables_[i] && failure_.empty() && tables_[i]->Flush(&failure_)) {
      tables_[i]->Write(rows, &failure_);
    }
    pending_.Drop(i);
  }
}

bool TableSink::Accept(std::string_view shaped, std::string* error) {
  if (!failure_.empty()) {
    *error = failure_;
    return false;
  }
  AnswerWriter* writers[kShapedParts] = {answers_, tables_[0].get(), tables_[1].get(),
                                         tables_[2].get(), tables_[3].get(), tables_[4].get()};
  while (!shaped.empty()) {
    ShapedHead head;
    if (shaped.size() < sizeof(head)) {
      *error = "the tables were sent rows that cannot be read";
      return false;
    }
    std::memcpy(head, shaped.data(), sizeof(head));
    shaped.remove_prefix(sizeof(head));
    for (int i = 0; i < kShapedParts; ++i) {
      if (shaped.size() < head[i]) {
        *error = "the tables were sent rows that cannot be read";
        return false;
      }
      const std::string_view part = shaped.substr(0, head[i]);
      shaped.remove_prefix(head[i]);
      if (!part.empty() && writers[i] && !writers[i]->Write(part, error)) return false;
    }
  }
  return true;
}

bool TableSink::Close(std::string* error) {
  WritePending(0);
  bool ok = true;
  if (!failure_.empty()) {
    *error = failure_;
    ok = false;
  }
  for (auto& table : tables_) {
    std::string problem;
    if (table && !table->Close(&problem) && ok) {
      *error = problem;
      ok = false;
    }
  }
  return ok;
}

}  // namespace tessel::tools
