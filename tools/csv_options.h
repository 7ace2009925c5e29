// The words of the CSV front end that every command taking CSV extracts reads the same way
// (`tessel group --csv`, `tessel explain --csv`): the delimiter, comma-separated column lists,
// and the whole text of a small file such as a column map.
#ifndef TESSEL_TOOLS_CSV_OPTIONS_H_
#define TESSEL_TOOLS_CSV_OPTIONS_H_

#include <string>
#include <vector>

namespace tessel::tools {

// ",", ";", "|", or "tab" (also "\t" written out, or a tab itself); "" is ",". False for
// anything else.
bool ReadDelimiter(const std::string& text, char* delimiter);
// The non-empty parts of `text` between commas.
std::vector<std::string> SplitCommas(const std::string& text);
// Appends the bytes of `path` to `*text`; false with *error ("cannot read PATH: why").
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_CSV_OPTIONS_H_
