#include "tabular/tabular_grouping.h"

namespace tessel::tabular {

TabularGrouping::TabularGrouping(MethodFields fields, TabularOptions options, char delimiter,
                                 std::vector<std::string> input_names)
    : fields_(std::move(fields)),
      options_(std::move(options)),
      delimiter_(delimiter),
      input_names_(std::move(input_names)),
      assembler_(fields_, options_, delimiter),
      tables_(std::make_unique<AnswerTables>(fields_, options_, delimiter, input_names_)),
      rebuild_reader_(std::string_view(), delimiter) {}

std::unique_ptr<TabularGrouping> TabularGrouping::Create(std::string_view schema,
                                                         TabularOptions options, char delimiter,
                                                         std::vector<std::string> input_names,
                                                         std::string* error) {
  MethodFields fields;
  if (!ReadMethodFields(schema, options.method, &fields, error)) return nullptr;
  if (fields.max_episodes != 1 && options.spell_key.empty()) {
    *error = fields.name + " groups spells of several episodes: name the column that ties a " +
             "spell's rows together with --spell-key";
    return nullptr;
  }
  return std::unique_ptr<TabularGrouping>(
      new TabularGrouping(std::move(fields), std::move(options), delimiter,
                          std::move(input_names)));
}

std::vector<std::string> TabularGrouping::HeaderNames(const CsvRecord& header) {
  return std::vector<std::string>(header.fields.begin(), header.fields.end());
}

bool TabularGrouping::CheckHeader(const CsvRecord& header, std::string* error) const {
  if (!header.error.empty()) {
    *error = "the header cannot be read: " + header.error;
    return false;
  }
  ColumnLayout layout;
  return BuildColumnLayout(fields_, HeaderNames(header), options_, &layout, error);
}

bool TabularGrouping::StartInput(int input, const CsvRecord& header, std::string* error) {
  if (!header.error.empty()) {
    *error = "the header cannot be read: " + header.error;
    return false;
  }
  std::vector<std::string> names = HeaderNames(header);
  if (scan_only_ &&
      (static_cast<std::size_t>(input) >= headers_.size() || headers_[input] != names)) {
    // Where the rows are parsed, the header read before the run stands for the input's.
    *error = "the header changed after the run started; run it again";
    return false;
  }
  return assembler_.StartInput(input, input_names_.at(input), names, error);
}

bool TabularGrouping::RebuildUnit(const SpellUnit& scanned, SpellUnit* unit) {
  if (!rebuilder_) rebuilder_ = std::make_unique<SpellAssembler>(fields_, options_, delimiter_);
  rebuilder_->BeginReplay(scanned);
  std::string_view raw = scanned.raw;
  for (const SpellUnit::RawPart& part : scanned.raw_parts) {
    if (static_cast<std::size_t>(part.input) >= headers_.size() ||
        static_cast<std::size_t>(part.input) >= input_names_.size() ||
        part.bytes > raw.size()) {
      return false;
    }
    if (part.input != rebuild_input_) {
      std::string error;
      if (!rebuilder_->StartInput(part.input, input_names_[part.input], headers_[part.input],
                                  &error)) {
        return false;
      }
      rebuild_input_ = part.input;
    }
    rebuild_reader_.Restart(raw.substr(0, part.bytes), part.line);
    raw.remove_prefix(part.bytes);
    while (rebuild_reader_.Next(&rebuild_record_) == CsvReader::Status::kRecord) {
      rebuilder_->Add(rebuild_record_);
    }
  }
  rebuilder_->Finish();
  rebuilder_->Recycle(std::move(*unit));
  if (!rebuilder_->TakeUnit(unit)) return false;
  SpellUnit extra;
  return !rebuilder_->TakeUnit(&extra);
}

}  // namespace tessel::tabular
