// `tessel group`: streams JSON Lines requests through the plug-in and writes one answer line
// per input line, in input order, to standard output or a file. With --jobs N above 1 the lines
// are grouped by N worker processes and merged back in order (WorkerPool); --jobs 1 groups in
// this process. The output is the same bytes either way. Ends with a summary of the run on
// stderr (or as JSON with --summary FILE), and a progress line while it runs on a terminal.
#ifndef TESSEL_TOOLS_GROUP_COMMAND_H_
#define TESSEL_TOOLS_GROUP_COMMAND_H_

#include <string>
#include <vector>

namespace tessel::tools {

// args exclude the subcommand word. Returns the exit status: 0 when every line was answered,
// 1 when the run failed (with a one-line reason on stderr), 2 for unusable arguments.
int RunGroup(const std::vector<std::string>& args, const std::string& plugin_path);

// Opens the plug-in and prepares it with `data_folder`; prints the reason to stderr and returns
// false when the plug-in cannot be loaded, the folder lacks table files, the tables did not
// load, or they are damaged and `allow_damaged` is false. A folder whose tables load but where
// some method did not prepare is reported as a warning naming each such method.
class PluginLibrary;
bool OpenPreparedPlugin(const std::string& plugin_path, const std::string& data_folder,
                        bool allow_damaged, PluginLibrary* plugin);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_GROUP_COMMAND_H_
