// The request the workbench fills its form from when a person pastes a CSV extract's header and
// rows: the tabular layer reads the text exactly as `tessel group --csv` reads a file (the same
// column conventions, the same spells), and the request it makes of the first spell is the
// answer, so the page never needs a second copy of those conventions. Only the first spell is
// read, whatever follows it. Pure functions of their arguments; safe from any thread.
#ifndef TESSEL_TOOLS_CSV_REQUEST_H_
#define TESSEL_TOOLS_CSV_REQUEST_H_

#include <string>
#include <string_view>

#include "tabular/column_layout.h"

namespace tessel::tools {

// What a pasted text is to be read with: the method and, where it needs them, the spell key
// and episode order columns, and the delimiter.
struct CsvPasteOptions {
  tabular::TabularOptions table;
  char delimiter = ',';
};

// Reads the query string of a request target: method, spell_key, episode_order and delimiter
// (",", ";", "|" or "tab"), percent-encoding undone. False with *error naming the parameter
// when one is unknown, given twice, or unusable, or when the method is missing.
bool ReadCsvPasteQuery(std::string_view target, CsvPasteOptions* options, std::string* error);

struct CsvRequest {
  enum class Outcome {
    kRequest,     // text is the request, as the plug-in reads it
    kBadOptions,  // the options do not suit the schema (an unknown method, a missing key)
    kUnusable,    // the text cannot give a request: its header does not map, no row, a bad row
  };
  Outcome outcome = Outcome::kUnusable;
  std::string text;  // the request, or the message naming the fields, columns or line
};

// A first spell of more rows than this is unusable: no form holds it, and making its request
// would hold up the service's one thread.
constexpr int kMaxPastedRows = 1000;

// The request of the first spell of `csv` (a header row, then rows) under the plug-in's
// `schema`. A first spell with a row that cannot be read or grouped is unusable as a whole,
// so that a pasted row is never silently left out of the form.
CsvRequest RequestFromCsv(std::string_view schema, const CsvPasteOptions& options,
                          std::string_view csv);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_CSV_REQUEST_H_
