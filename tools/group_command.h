// `tessel group`: streams JSON Lines requests through the plug-in and writes one answer line
// per input line, in input order, to standard output or a file. With --csv it reads CSV
// extracts instead and writes CSV tables into a folder (csv_grouping.h), by the same machinery. With --jobs N above 1 the lines
// are grouped by N worker processes and merged back in order; --jobs 1 groups in this process
// (request_grouping.h). The output is the same bytes either way. Ends with a summary of the run
// on stderr (or as JSON with --summary FILE), and a progress line while it runs on a terminal.
// Exit status: 0 when every line was answered, 1 when the run failed (with a one-line reason on
// stderr), 2 for unusable arguments.
#ifndef TESSEL_TOOLS_GROUP_COMMAND_H_
#define TESSEL_TOOLS_GROUP_COMMAND_H_

#include <string>
#include <vector>

#include "command_line.h"
#include "csv_options.h"

namespace tessel::tools {

class GroupCommand : public Command {
 public:
  CLI::App* Declare(CLI::App* tessel) override;
  int Run(const WordProblem& problem, const HostOptions& host) override;

 private:
  // The words as given; checked in Run, so that each problem gets its own message.
  std::string data_;
  std::string output_;  // "" is standard output, or with --csv no answers file
  std::string jobs_;
  std::string summary_path_;
  bool quiet_ = false;
  bool allow_damaged_ = false;
  bool help_ = false;
  std::vector<std::string> inputs_;
  // CSV extracts in, CSV tables out (csv_grouping.h).
  CsvWords csv_;
  std::string out_folder_;
  std::string report_path_;  // the run report page (run_report.h)
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_GROUP_COMMAND_H_
