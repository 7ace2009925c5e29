// `tessel serve`: grouping as a local HTTP service, with a workbench page to try one record.
// Loads and prepares the plug-in once (refusing tables that did not load, or damaged ones
// unless told to go on), forks the grouping workers from that prepared state, listens (on the
// loopback address unless told otherwise) and serves until SIGTERM or SIGINT, after which it
// finishes what is in flight and exits 0. Exit status 1 when it cannot start (with the reason
// on stderr), 2 for unusable arguments.
#ifndef TESSEL_TOOLS_SERVE_COMMAND_H_
#define TESSEL_TOOLS_SERVE_COMMAND_H_

#include <string>
#include <vector>

#include "command_line.h"
#include "serve_session.h"

namespace tessel::tools {

class ServeCommand : public Command {
 public:
  CLI::App* Declare(CLI::App* tessel) override;
  int Run(const WordProblem& problem, const HostOptions& host) override;

 private:
  // Reads the numbers among the words into `workers_count_` and `limits_`; false with
  // `*error` set for one that cannot be used.
  bool ReadNumbers(std::string* error);

  // The words as given; checked in Run, so that each problem gets its own message.
  std::string data_;
  std::string listen_ = "127.0.0.1:8080";
  std::string workers_, queue_, max_body_, max_header_, max_connections_;
  std::string read_timeout_, idle_timeout_;
  bool allow_damaged_ = false;
  bool help_ = false;
  std::vector<std::string> words_;  // none are expected

  int workers_count_ = 0;
  ServeLimits limits_;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_SERVE_COMMAND_H_
