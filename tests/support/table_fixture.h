// Builds reference tables for tests from plain rows: the rows are enciphered into a temporary
// folder of the six table files and loaded through the real loaders. A test lists exactly the
// rows it needs; every table a test leaves out is an empty, well-formed file.
#ifndef TESSEL_TESTS_SUPPORT_TABLE_FIXTURE_H_
#define TESSEL_TESTS_SUPPORT_TABLE_FIXTURE_H_

#include <string>
#include <string_view>
#include <vector>

#include "refdata/reference_data.h"
#include "tablefile/table_key.h"

namespace tessel::testing {

// A rule that always holds, for trigger and combination rows that need no condition.
inline constexpr char kTrueRuleRow[] = "TRUE,True,Default,1,1,0,Default";

struct TableRows {  // plain lines without the line feed; no header lines
  std::vector<std::string> validation_lists;  // "List,Code"
  std::vector<std::string> lists;             // "List,Code,Value"
  std::vector<std::string> rules;             // "Rule,Type,Item,From,To,Threshold,List"
  std::vector<std::string> triggers;          // "Logic,Field,Code,EntryRule,HRG,Notes,GroupRule,Error"
  std::vector<std::string> combinations;      // "Code,Rule,Replacement"
  std::vector<std::string> codes;             // "Kind,Unused,Code,Text"
};

// A temporary folder holding the six enciphered files; removed with everything in it on
// destruction. The trigger and combination files get their header line.
class TableFolder {
 public:
  explicit TableFolder(const TableRows& rows, std::string_view key = TableKey());
  ~TableFolder();
  TableFolder(const TableFolder&) = delete;
  TableFolder& operator=(const TableFolder&) = delete;

  const std::string& path() const { return path_; }  // ends with '/'
  // Replaces or adds a file of the folder with exactly `bytes`, e.g. "Lists.csv.enc".
  void WriteRaw(std::string_view file_name, std::string_view bytes) const;
  void Remove(std::string_view file_name) const;

 private:
  std::string path_;
};

// The plain text of one table file: the header (when given) and each row, each line ending
// with a line feed.
std::string JoinRows(const std::vector<std::string>& rows, std::string_view header = {});

// The non-empty lines of a plain text file.
std::vector<std::string> ReadLines(const std::string& file);

// The complete sample tables of data/sample, joined by part in the order the build joins them.
TableRows SampleRows();

// Removes the rows whose first field is `first`.
void DropRowsStartingWith(std::vector<std::string>* rows, const std::string& first);

// Enciphers `rows` into a temporary folder and loads them into `data`; ADD_FAILURE on a
// failed load, with the store's reason.
void LoadTables(const TableRows& rows, ReferenceData* data);

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_SUPPORT_TABLE_FIXTURE_H_
