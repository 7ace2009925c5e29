// The words of the CSV front end that every command taking CSV extracts reads the same way
// (`tessel group --csv`, `tessel explain --csv`): the options themselves, declared once, the
// delimiter, comma-separated column lists, and the whole text of a small file such as a column
// map.
#ifndef TESSEL_TOOLS_CSV_OPTIONS_H_
#define TESSEL_TOOLS_CSV_OPTIONS_H_

#include <string>
#include <vector>

#include "command_line.h"
#include "tabular/column_layout.h"

namespace tessel::tools {

// The options of a command that reads CSV extracts, as given (empty when not given).
struct CsvWords {
  bool csv = false;
  std::string method;
  std::string spell_key;
  std::string episode_order;
  std::string keep;  // only for commands that write tables
  std::string map_path;
  std::string delimiter;

  // Declares --csv, --method, --spell-key, --episode-order, --map, --delimiter, and --keep
  // when `with_keep`, on `command`, filling this.
  void Declare(CLI::App* command, bool with_keep);
  // The grouping's options: method, key and order columns, kept columns, and the column map
  // read from its file. False with *error ("cannot read PATH: why" or "PATH: what is wrong").
  bool ReadTableOptions(tabular::TabularOptions* options, std::string* error) const;
};

// ",", ";", "|", or "tab" (also "\t" written out, or a tab itself); "" is ",". False for
// anything else.
bool ReadDelimiter(const std::string& text, char* delimiter);
// The non-empty parts of `text` between commas.
std::vector<std::string> SplitCommas(const std::string& text);
// Appends the bytes of `path` to `*text`; false with *error ("cannot read PATH: why").
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_CSV_OPTIONS_H_
