// `tessel info`: the plug-in's identity, as its exports give it. Takes no options; words after
// it are ignored.
#ifndef TESSEL_TOOLS_INFO_COMMAND_H_
#define TESSEL_TOOLS_INFO_COMMAND_H_

#include "command_line.h"

namespace tessel::tools {

class InfoCommand : public Command {
 public:
  CLI::App* Declare(CLI::App* tessel) override;
  int Run(const WordProblem& problem, const HostOptions& host) override;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_INFO_COMMAND_H_
