// Opens the grouping plug-in and prepares it with a folder of table files: the start of every
// command that groups or shows the schema. What went wrong is returned for the command to show
// (prefixed "tessel: "), so that every front end reports a failed start the same way.
#ifndef TESSEL_TOOLS_PREPARED_PLUGIN_H_
#define TESSEL_TOOLS_PREPARED_PLUGIN_H_

#include <string>
#include <vector>

#include "plugin_library.h"

namespace tessel::tools {

// Opens `plugin_path` into `*plugin` and prepares it with `data_folder` (with its trailing
// separator). False with `*error` set when the plug-in cannot be loaded, the folder lacks
// table files (they are named), the tables did not load (with the plug-in's reason), or they
// are damaged and `allow_damaged` is false. Tables that load but where some method did not
// prepare still give true, with a warning in `*warnings` ("warning: ...", naming each method):
// the plug-in answers, in its degraded state. Texts may go on over several lines.
bool OpenPreparedPlugin(const std::string& plugin_path, const std::string& data_folder,
                        bool allow_damaged, PluginLibrary* plugin,
                        std::vector<std::string>* warnings, std::string* error);

// The start of a command that groups: the table folder `data_option` names (the sample tables
// beside tessel when it is empty), opened and prepared as above, with the warnings and any
// error told on stderr after "tessel: ". False when the command must stop (exit status 1).
// The warnings are also kept in `*warnings` when it is given (a service shows them later).
bool OpenPreparedPluginForCommand(const std::string& plugin_path, const std::string& data_option,
                                  bool allow_damaged, PluginLibrary* plugin,
                                  std::vector<std::string>* warnings = nullptr);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_PREPARED_PLUGIN_H_
