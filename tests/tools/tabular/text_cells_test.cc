// Texts written for the plug-in (JSON strings) and for the tables (CSV fields) come back as
// exactly the bytes they were, whatever they hold: control bytes, a NUL, quotes, line ends,
// delimiters, a byte-order mark, bytes that are not UTF-8.
#include "tabular/text_cells.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "tabular/csv_reader.h"

namespace tessel::tabular {
namespace {

const std::vector<std::string> kTexts = {
    "",
    "plain",
    "say \"hi\"",
    "back\\slash",
    std::string("nul\0inside", 10),
    "\x01\x1f\t\r\n",
    "caf\xE9 \xFF\xFE",
    "a,b;c|d\te",
    "\xEF\xBB\xBF" "mark",
    " blanks ",
    // Longer than sixteen bytes, with what needs escaping before, at and after the sixteenth.
    "a plain text of more than sixteen bytes",
    "fifteen bytes..\\and sixteen more..",
    "sixteen bytes...\"",
    std::string(17, 'x') + "\n" + std::string(20, 'y'),
    std::string(33, '\xE9') + "\x7F\x1F" + std::string(3, '\x80'),
    // Past the first sixteen bytes, every delimiter, and a byte that may start a mark.
    std::string(20, 'z') + ",;|\t" + std::string(10, 'z'),
    std::string(18, 'q') + "\xEF" + std::string(16, 'r'),
};

TEST(TextCellsTest, JsonStringsReadBackAsTheBytesTheyWere) {
  for (const std::string& text : kTexts) {
    std::string json = "[";
    AppendJsonString(&json, text);
    json += "]";
    EXPECT_EQ(json.find('\n'), std::string::npos) << "a raw line feed in " << json;
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());  // as the plug-in's reader, without checks
    ASSERT_FALSE(document.HasParseError()) << json;
    EXPECT_EQ(std::string(document[0].GetString(), document[0].GetStringLength()), text);
    // The writer of the requests' fields writes the same bytes.
    std::string field(JsonStringBound(text.size()), '\0');
    field.resize(static_cast<std::size_t>(JsonStringWriter().Write(field.data(), text) -
                                          field.data()));
    EXPECT_EQ("[" + field + "]", json);
  }
  std::string json;
  AppendJsonString(&json, "\x01\"\\");
  EXPECT_EQ(json, "\"\\u0001\\\"\\\\\"");
  // The room WriteJsonString is given is what the text takes at the most.
  json = "x";
  AppendJsonString(&json, "\x1F\x02");
  EXPECT_EQ(json, "x\"\\u001F\\u0002\"");
  EXPECT_EQ(json.size(), 1 + JsonStringBound(2));
}

TEST(TextCellsTest, CsvFieldsReadBackAsTheBytesTheyWere) {
  for (char delimiter : {',', ';', '|', '\t'}) {
    std::string row = "first";  // a field before, so that a mark is not at the file's start
    const CsvFieldWriter writer(delimiter);
    for (const std::string& text : kTexts) {
      row.push_back(delimiter);
      AppendCsvField(&row, text, delimiter);
      // The writer of the tables' cells writes the same bytes.
      std::string cell(CsvFieldBound(text.size()), '\0');
      cell.resize(static_cast<std::size_t>(writer.Write(cell.data(), text) - cell.data()));
      std::string field;
      AppendCsvField(&field, text, delimiter);
      EXPECT_EQ(cell, field) << "delimiter " << delimiter;
    }
    row += "\n";
    CsvReader reader(row, delimiter);
    CsvRecord record;
    ASSERT_EQ(reader.Next(&record), CsvReader::Status::kRecord);
    EXPECT_EQ(record.error, "");
    ASSERT_EQ(record.fields.size(), kTexts.size() + 1);
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
      EXPECT_EQ(std::string(record.fields[i + 1]), kTexts[i]) << "delimiter " << delimiter;
    }
  }
}

}  // namespace
}  // namespace tessel::tabular
