// `tessel serve`: grouping as a local HTTP service, with a workbench page to try one record.
// Loads and prepares the plug-in once, forks the grouping workers from that prepared state,
// listens (on the loopback address unless told otherwise) and serves until SIGTERM or SIGINT,
// after which it finishes what is in flight and exits 0.
#ifndef TESSEL_TOOLS_SERVE_COMMAND_H_
#define TESSEL_TOOLS_SERVE_COMMAND_H_

#include <string>
#include <vector>

#include "serve_session.h"

namespace tessel::tools {

struct ServeOptions {
  std::string data;                     // the table folder, with a trailing separator
  std::string listen = "127.0.0.1:8080";
  int workers = 0;                      // 0: one a core
  ServeLimits limits;
};

// Reads the options of `tessel serve` (args exclude the subcommand word). False with *error
// set when an argument cannot be used.
bool ReadServeOptions(const std::vector<std::string>& args, ServeOptions* options,
                      bool* help, std::string* error);

// Returns the exit status: 0 after a clean stop, 1 when the service cannot start (with a
// one-line reason on stderr), 2 for unusable arguments.
int RunServe(const std::vector<std::string>& args, const std::string& plugin_path);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_SERVE_COMMAND_H_
