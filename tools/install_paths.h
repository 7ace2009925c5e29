// Where the tessel command looks for the plug-in and the sample tables when no option names
// them. Two layouts are known: a build tree, where libtessel.so and sample/ sit beside the
// command, and an installed tree (a prefix or a package), where the library is in the
// library folder and the tables in the shared data folder, both found relative to the
// command so that a tree moved or unpacked elsewhere still works. --plugin and --data always
// win over both; the plug-in itself is only ever given the folder its host chose.
#ifndef TESSEL_TOOLS_INSTALL_PATHS_H_
#define TESSEL_TOOLS_INSTALL_PATHS_H_

#include <string>

namespace tessel::tools {

struct HostLayout {
  std::string plugin;       // the library to dlopen
  std::string data_folder;  // the sample tables, with a trailing separator
};

// The layout of a command that lives in `command_folder` (with a trailing separator): the
// build tree's when a libtessel.so is beside the command, otherwise the installed tree's,
// which is then also what an error names when the library is missing.
HostLayout FindHostLayout(const std::string& command_folder);

// FindHostLayout for the running command.
std::string DefaultPluginPath();
std::string DefaultDataFolder();

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_INSTALL_PATHS_H_
