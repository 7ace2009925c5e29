#include "tabular/tabular_grouping.h"

namespace tessel::tabular {

TabularGrouping::TabularGrouping(MethodFields fields, TabularOptions options, char delimiter,
                                 std::vector<std::string> input_names)
    : fields_(std::move(fields)),
      options_(std::move(options)),
      input_names_(std::move(input_names)),
      assembler_(fields_, options_, delimiter),
      tables_(std::make_unique<AnswerTables>(fields_, options_, delimiter, input_names_)) {}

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
  return assembler_.StartInput(input, input_names_.at(input), HeaderNames(header), error);
}

}  // namespace tessel::tabular
