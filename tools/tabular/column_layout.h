// Which column of an extract feeds which input field of a grouping method, decided from the
// header alone before any row is read. A column feeds a field when its name is the field's
// name (letter case and surrounding blanks aside), a name the mapping gives for it, or one of
// the usual names of the national data sets (STARTAGE for Age, ...). A list field collects its
// numbered columns (Diagnosis_1, DIAG_01, OPER1, ...) in number order. A required field
// without a column, a field claimed by two columns, or a key, order or kept column that the
// header lacks is an error that names the field and the columns seen.
#ifndef TESSEL_TOOLS_TABULAR_COLUMN_LAYOUT_H_
#define TESSEL_TOOLS_TABULAR_COLUMN_LAYOUT_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabular/method_fields.h"

namespace tessel::tabular {

// What a person chooses for a tabular run; column names are matched ignoring letter case.
struct TabularOptions {
  std::string method;         // the grouping method, as the schema names it
  std::string spell_key;      // the column whose value ties rows into one spell; "" for none
  std::string episode_order;  // the column whose number orders a spell's episodes; "" for none
  std::vector<std::string> keep;  // input columns repeated in episodes.csv
  // Local column names: (column, field). For a list field the column is the stem of its
  // numbered columns ("DX" for DX_1, DX_2, ...).
  std::vector<std::pair<std::string, std::string>> map;
};

// Reads a mapping file: one "column,field" pair a line, blank lines and lines starting with
// '#' left out. False with *error naming the line that is not such a pair.
bool ReadColumnMap(std::string_view text, std::vector<std::pair<std::string, std::string>>* map,
                   std::string* error);

struct ColumnLayout {
  struct Single {
    std::string field;
    int column;
  };
  struct List {
    std::string field;
    std::vector<int> columns;  // in number order
  };
  std::size_t header_size = 0;
  int id_column = -1;  // the episode's "Id", when the extract has one
  int key_column = -1;
  int order_column = -1;
  std::vector<int> keep_columns;
  std::vector<Single> singles;  // in the method's field order
  std::vector<List> lists;
};

// The layout of `header` for `fields`. False with *error set on any of the problems above.
bool BuildColumnLayout(const MethodFields& fields, const std::vector<std::string>& header,
                       const TabularOptions& options, ColumnLayout* layout, std::string* error);

}  // namespace tessel::tabular

#endif  // TESSEL_TOOLS_TABULAR_COLUMN_LAYOUT_H_
