#include "info_command.h"

#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "plugin_library.h"

namespace tessel::tools {

CLI::App* InfoCommand::Declare(CLI::App* tessel) { return AddCommand(tessel, "info"); }

int InfoCommand::Run(const WordProblem&, const HostOptions& host) {
  PluginLibrary plugin;
  std::string error;
  if (!plugin.Open(host.plugin_path, &error)) {
    std::cerr << "tessel: " << error << "\n";
    return 1;
  }
  PluginInfo info{};
  plugin.Info(&info);
  std::cout << "Name:        " << plugin.PluginName() << "\n"
            << "Kind:        " << (info.kind ? info.kind : "") << "\n"
            << "Protocol:    " << plugin.ProtocolFormat() << "\n"
            << "Description: " << plugin.Description() << "\n"
            << "Version:     " << plugin.VersionMajor() << "." << plugin.VersionMinor()
            << " (interface " << plugin.GetVersion() << ")\n";
  return 0;
}

}  // namespace tessel::tools
