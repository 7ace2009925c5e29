// Fuzzes the CSV path of `tessel group --csv` before and after the plug-in: reading an extract
// (CsvReader) and turning its rows into requests and the answers into tables
// (TabularGrouping). What must hold, for any bytes:
//   - reading from a file in blocks of any size gives exactly the records of reading the text
//     in memory (fields, lines and errors);
//   - every row after the header is in exactly one unit, and every request is one JSON object
//     the plug-in's reader takes, without a raw line feed (the worker protocol splits on it);
//   - episodes.csv, read back with the same reader, has one record per row, each as wide as
//     its header, and no record that cannot be read;
//   - the tables made from each unit's rows sent as bytes (unit_codec.h), as a worker makes
//     them, are the tables made from the units themselves; any bytes decoded as a unit's rows
//     are refused or read, never read past;
//   - a scan-only layer reading the file in blocks (as the command's own process does with
//     workers) cuts the same units, and each, sent as its rows' bytes and made whole again
//     (as a worker does), is the unit the full layer made; any bytes decoded as a scanned
//     unit are refused or read, never read past;
//   - an answer, the plug-in's or the input's bytes taken as one, makes the same tables and
//     counts when it is read as the plug-in writes it as when the full JSON reader reads it
//     (which a space before it makes happen).
//
// Input: two flag bytes, then the extract.
//   byte 0: bits 0-1 the delimiter (, ; | tab); bits 2-4 the method (the schema's order);
//           bit 5: the first column is the spell key (always for methods of several episodes);
//           bit 6: the second column orders the episodes.
//   byte 1: the block size for reading from a file, 3 to 258 bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "fuzz_inputs.h"
#include "tabular/csv_reader.h"
#include "tabular/tabular_grouping.h"
#include "tabular/unit_codec.h"
#include "tessel/tessel.h"

namespace {

using tessel::fuzz::Fail;
using tessel::tabular::CsvReader;
using tessel::tabular::CsvRecord;

constexpr char kDelimiters[] = {',', ';', '|', '\t'};
const char* const kMethods[] = {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"};

struct State {
  tessel::fuzz::ScratchFolder folder;
  std::string schema;
};
State* state = nullptr;

struct Record {
  std::vector<std::string> fields;
  int64_t line;
  int64_t last_line;
  std::string error;
  bool operator==(const Record& other) const {
    return fields == other.fields && line == other.line && last_line == other.last_line &&
           error == other.error;
  }
};

std::vector<Record> ReadAll(CsvReader* reader) {
  std::vector<Record> records;
  CsvRecord record;
  CsvReader::Status status;
  while ((status = reader->Next(&record)) == CsvReader::Status::kRecord) {
    records.push_back({std::vector<std::string>(record.fields.begin(), record.fields.end()),
                       record.line, record.last_line, record.error});
  }
  if (status == CsvReader::Status::kError) Fail("the reader failed", reader->error());
  return records;
}

// The tables and the counts `grouping` makes of `answer` to `unit`, as one text.
std::string ReadAnswer(tessel::tabular::TabularGrouping* grouping,
                       const tessel::tabular::SpellUnit& unit, std::string_view answer) {
  tessel::tabular::TableText text;
  grouping->AddAnswer(unit, answer, &text);
  const tessel::tabular::AnswerDigest& digest = grouping->last_digest();
  std::string out = text.episodes + "|" + text.spells + "|" + text.unbundled + "|" + text.lists +
                    "|" + text.errors + "|" + (digest.has_success ? "s" : "-") +
                    (digest.success ? "t" : "f") + (digest.has_spell_hrg ? "h" : "-");
  for (std::string_view part : {digest.spell_hrg, digest.spell_days, digest.spell_episodes}) {
    out += "|" + std::string(part);
  }
  for (std::string_view hrg : digest.episode_hrgs) out += "|e" + std::string(hrg);
  for (const auto& [field, message] : digest.errors) {
    out += "|f" + std::string(field) + "|m" + std::string(message);
  }
  return out;
}

void CheckAnswerReadBothWays(tessel::tabular::TabularGrouping* grouping,
                             const tessel::tabular::SpellUnit& unit, const std::string& answer) {
  if (ReadAnswer(grouping, unit, answer) != ReadAnswer(grouping, unit, " " + answer)) {
    Fail("an answer read two ways made other tables", answer);
  }
}

bool SameUnit(const tessel::tabular::SpellUnit& a, const tessel::tabular::SpellUnit& b) {
  if (a.spell_id != b.spell_id || a.request != b.request || a.rows.size() != b.rows.size() ||
      a.episode_ids != b.episode_ids || a.episode_rows != b.episode_rows) {
    return false;
  }
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    const tessel::tabular::UnitRow& x = a.rows[i];
    const tessel::tabular::UnitRow& y = b.rows[i];
    if (x.input != y.input || x.line != y.line || x.prefix != y.prefix || x.error != y.error ||
        x.episode != y.episode) {
      return false;
    }
  }
  return true;
}

// The extract at `path` cut by a scan-only layer reading in blocks, each unit made whole by
// another layer from its bytes alone, against the units the full layer `made`.
void CheckScannedUnits(const std::string& path, char delimiter, std::size_t block,
                       const tessel::tabular::TabularOptions& options,
                       const std::vector<std::string>& header,
                       const std::vector<tessel::tabular::SpellUnit>& made) {
  std::string error;
  auto scan = tessel::tabular::TabularGrouping::Create(state->schema, options, delimiter,
                                                       {"extract.csv"}, &error);
  auto worker = tessel::tabular::TabularGrouping::Create(state->schema, options, delimiter,
                                                         {"extract.csv"}, &error);
  if (!scan || !worker) Fail("a scanning layer could not be made", error);
  scan->SetHeaders({header});
  worker->SetHeaders({header});
  scan->ScanOnly();
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) Fail("cannot open the scratch extract");
  CsvReader reader(fd, delimiter, block);
  reader.KeepRawBytes();
  CsvRecord record;
  reader.Next(&record);
  if (!scan->StartInput(0, record, &error)) Fail("the scanning layer refused the header", error);
  reader.KeepFieldsUpTo(scan->scanned_fields());
  while (reader.Next(&record) == CsvReader::Status::kRecord) scan->AddRecord(record);
  close(fd);
  scan->Finish();
  std::size_t at = 0;
  tessel::tabular::SpellUnit unit, scanned, whole;
  while (scan->NextUnit(&unit)) {
    if (at >= made.size()) Fail("the scan cut more units");
    std::string bytes;
    tessel::tabular::EncodeScannedUnit(unit, &bytes);
    if (!tessel::tabular::DecodeScannedUnit(bytes, &scanned)) Fail("a scanned unit did not come back");
    if (!worker->RebuildUnit(scanned, &whole)) Fail("a scanned unit could not be made whole");
    if (!SameUnit(whole, made[at])) Fail("a unit made from its rows' bytes differs", whole.request);
    scan->Recycle(std::move(unit));
    ++at;
  }
  if (at != made.size()) Fail("the scan cut fewer units");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  state = new State();
  if (!CS_Prepare(tessel::fuzz::SampleFolder().c_str())) Fail("the sample tables do not prepare");
  std::vector<char> buffer(1 << 16);
  for (;;) {
    int32_t count = CS_GetSchema(buffer.data(), buffer.size());
    if (count > 0 && static_cast<std::size_t>(count) < buffer.size()) {
      state->schema.assign(buffer.data(), static_cast<std::size_t>(count) - 1);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const char delimiter = kDelimiters[data[0] & 3];
  const char* method = kMethods[((data[0] >> 2) & 7) % 7];
  const std::size_t block = 3 + data[1];
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  CsvReader in_memory(text, delimiter);
  std::vector<Record> records = ReadAll(&in_memory);
  const std::string path = state->folder.path() + "extract.csv";
  tessel::fuzz::WriteFile(path, text);
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) Fail("cannot open the scratch extract");
  CsvReader from_file(fd, delimiter, block);
  std::vector<Record> file_records = ReadAll(&from_file);
  close(fd);
  if (!(file_records == records)) Fail("reading in blocks gave other records");
  if (from_file.bytes_consumed() != text.size()) Fail("not every byte was consumed");
  if (records.empty()) return 0;

  tessel::tabular::TabularOptions options;
  options.method = method;
  const Record& header = records.front();
  if ((data[0] & 0x20) || std::string(method) == "APC" || std::string(method) == "NCC" ||
      std::string(method) == "PCC") {
    options.spell_key = header.fields[0];
  }
  if ((data[0] & 0x40) && header.fields.size() > 1) options.episode_order = header.fields[1];
  std::string error;
  auto grouping = tessel::tabular::TabularGrouping::Create(state->schema, options, delimiter,
                                                           {"extract.csv"}, &error);
  if (!grouping) return 0;
  CsvReader again(text, delimiter);
  CsvRecord record;
  again.Next(&record);
  if (!grouping->StartInput(0, record, &error)) return 0;  // a header the method cannot use
  while (again.Next(&record) == CsvReader::Status::kRecord) grouping->AddRecord(record);
  grouping->Finish();

  // A second layer stands for a worker's copy: it sees each unit only as bytes.
  auto worker = tessel::tabular::TabularGrouping::Create(state->schema, options, delimiter,
                                                         {"extract.csv"}, &error);
  if (!worker) Fail("a second layer could not be made", error);
  // A third reads each answer two ways, apart from the tables checked below.
  auto reread = tessel::tabular::TabularGrouping::Create(state->schema, options, delimiter,
                                                         {"extract.csv"}, &error);
  if (!reread) Fail("a third layer could not be made", error);
  tessel::tabular::TableText tables, worker_tables;
  grouping->Headers(&tables);
  worker->Headers(&worker_tables);
  tessel::tabular::SpellUnit sent;
  {
    // Any bytes as a unit's rows.
    tessel::tabular::SpellUnit junk;
    tessel::tabular::DecodeUnitRows(text, &junk);
    tessel::tabular::DecodeScannedUnit(text, &junk);
  }
  std::vector<tessel::tabular::SpellUnit> made;
  std::size_t rows = 0;
  tessel::tabular::SpellUnit unit;
  while (grouping->NextUnit(&unit)) {
    rows += unit.rows.size();
    std::string answer;
    if (!unit.request.empty()) {
      if (unit.request.find('\n') != std::string::npos) Fail("a request holds a line feed");
      rapidjson::Document request;
      request.Parse(unit.request.c_str(), unit.request.size());
      if (request.HasParseError() || !request.IsObject()) {
        Fail("a request is not JSON", unit.request);
      }
      answer = tessel::fuzz::FullAnswer(unit.request.c_str());
      if (answer == "{}") Fail("the plug-in did not take a request", unit.request);
    }
    grouping->AddAnswer(unit, answer, &tables);
    std::string bytes;
    tessel::tabular::EncodeUnitRows(unit, &bytes);
    sent.request = unit.request;
    if (!tessel::tabular::DecodeUnitRows(bytes, &sent)) Fail("a unit's rows did not come back");
    worker->AddAnswer(sent, answer, &worker_tables);
    if (!unit.request.empty()) {
      CheckAnswerReadBothWays(reread.get(), unit, answer);
      CheckAnswerReadBothWays(reread.get(), unit, text);
    }
    made.push_back(unit);
  }
  if (worker_tables.episodes != tables.episodes || worker_tables.spells != tables.spells ||
      worker_tables.unbundled != tables.unbundled || worker_tables.lists != tables.lists ||
      worker_tables.errors != tables.errors) {
    Fail("the rows sent as bytes made other tables");
  }
  if (rows + 1 != records.size()) Fail("a row was lost or doubled");
  CheckScannedUnits(path, delimiter, block, options, header.fields, made);

  CsvReader episodes(tables.episodes, delimiter);
  std::vector<Record> written = ReadAll(&episodes);
  if (written.size() != records.size()) Fail("episodes.csv does not have a row per row");
  for (const Record& row : written) {
    if (!row.error.empty()) Fail("episodes.csv cannot be read back", row.error);
    if (row.fields.size() != written.front().fields.size()) Fail("a ragged row in episodes.csv");
  }
  return 0;
}
