// `tessel explain [--data DIR] [--json] [--allow-damaged-tables] FILE|-`, or with `--csv
// --method M [--spell-key COL] [--episode-order COL] [--map FILE] [--delimiter D]` the first
// spell of a CSV extract, made into its request as `tessel group --csv` makes it: groups one
// request through the plug-in's traced path and prints the answer, then why: the trace for a person,
// with the deciding rows quoted from the tables of DIR, or with --json the trace itself (one
// line of JSON after the answer line). FILE holds one request: its whole text when that is one
// JSON value, else its first line that is not blank. Exit status 2 for unusable words, 1 when
// the request cannot be read or the plug-in cannot be started or cannot trace.
#ifndef TESSEL_TOOLS_EXPLAIN_COMMAND_H_
#define TESSEL_TOOLS_EXPLAIN_COMMAND_H_

#include <string>
#include <vector>

#include "command_line.h"
#include "csv_options.h"

namespace tessel::tools {

class ExplainCommand : public Command {
 public:
  CLI::App* Declare(CLI::App* tessel) override;
  int Run(const WordProblem& problem, const HostOptions& host) override;

 private:
  std::string data_;
  bool json_ = false;
  bool allow_damaged_ = false;
  CsvWords csv_;
  std::vector<std::string> files_;
};

// The one request of `text`: the whole text when it is one JSON value, else its first line
// that is not blank (JSON Lines). "" when there is none.
std::string OneRequestOf(const std::string& text);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_EXPLAIN_COMMAND_H_
