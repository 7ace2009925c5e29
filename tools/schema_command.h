// `tessel schema [--data DIR] [--pretty]`: the grouping methods, their fields and field hints,
// as the plug-in prepared with DIR describes them; one line of JSON, or indented with --pretty.
#ifndef TESSEL_TOOLS_SCHEMA_COMMAND_H_
#define TESSEL_TOOLS_SCHEMA_COMMAND_H_

#include <string>
#include <vector>

#include "command_line.h"

namespace tessel::tools {

class SchemaCommand : public Command {
 public:
  CLI::App* Declare(CLI::App* tessel) override;
  int Run(const WordProblem& problem, const HostOptions& host) override;

 private:
  std::string data_;
  bool pretty_ = false;
  bool allow_damaged_ = false;
  std::vector<std::string> words_;  // none are expected
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_SCHEMA_COMMAND_H_
