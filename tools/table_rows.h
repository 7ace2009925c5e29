// The rows of a folder's enciphered table files as plain text, so that a row a trace names
// ("TriggerAndRulesToHrg.csv.enc", row 212) can be quoted for a person. Row n is line n of the
// deciphered file, counted as the plug-in's loader counts rows (a header line is row 1).
#ifndef TESSEL_TOOLS_TABLE_ROWS_H_
#define TESSEL_TOOLS_TABLE_ROWS_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::tools {

class TableRows {
 public:
  // Deciphers every file of `folder` (with its trailing separator) that a trace may name,
  // with `key`; a file that cannot be read is left out, and its rows are not quoted.
  void Read(const std::string& folder, std::string_view key);
  // The row's text without its line end; "" when the file or row is unknown.
  std::string_view Row(std::string_view file, long row) const;

 private:
  std::map<std::string, std::vector<std::string>, std::less<>> files_;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_TABLE_ROWS_H_
