// The tessel command: a host of the grouping plug-in for people and scripts.
//
//   tessel [--plugin PATH] info
//   tessel [--plugin PATH] schema [--data DIR] [--pretty] [--allow-damaged-tables]
//   tessel [--plugin PATH] group [--data DIR] [-o FILE] [--jobs N] [--quiet]
//                                [--summary FILE] [--allow-damaged-tables] [FILE...]
//   tessel encipher [--key KEY] SRC DEST
//   tessel decipher [--key KEY] FILE
#include <iostream>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "command_line.h"
#include "group_command.h"
#include "plugin_library.h"
#include "prepare_outcome.h"
#include "table_commands.h"

namespace tessel::tools {
namespace {

constexpr const char* kUsage =
    "usage: tessel [--plugin PATH] <command> [options]\n"
    "  info                                   the plug-in's identity\n"
    "  schema [--data DIR] [--pretty]         the grouping methods and their fields\n"
    "         [--allow-damaged-tables]        even when the tables are damaged\n"
    "  group [--data DIR] [-o FILE] [FILE...] group JSON Lines requests (default: stdin)\n"
    "        [--jobs N] [--quiet] [--summary F]  in N processes (default: one a core);\n"
    "                                         see tessel group --help\n"
    "  encipher [--key KEY] SRC DEST          encipher the six plain tables of SRC into DEST\n"
    "  decipher [--key KEY] FILE              print the plain text of an enciphered table\n";

int RunInfo(const std::string& plugin_path) {
  PluginLibrary plugin;
  if (!plugin.Open(plugin_path)) {
    std::cerr << "tessel: " << plugin.error() << "\n";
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

int RunSchema(const std::vector<std::string>& args, const std::string& plugin_path) {
  CommandLine line = ParseCommandLine(args, {"data"}, {"pretty", kAllowDamagedFlag});
  if (!line.error.empty() || !line.positional.empty()) {
    std::cerr << "tessel schema: " << (line.error.empty() ? "unexpected argument" : line.error)
              << "\n";
    return 2;
  }
  std::string data = WithTrailingSeparator(line.Value("data", ExecutableFolder() + "sample"));
  PluginLibrary plugin;
  if (!OpenPreparedPlugin(plugin_path, data, line.Has(kAllowDamagedFlag), &plugin)) return 1;
  std::vector<char> buffer(64 * 1024);
  std::size_t length = plugin.CallGrowing(buffer, [&](char* out, std::size_t capacity) {
    return plugin.GetSchema(out, capacity);
  });
  std::string text(buffer.data(), length);
  if (line.Has("pretty")) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    rapidjson::StringBuffer pretty;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(pretty);
    writer.SetIndent(' ', 2);
    document.Accept(writer);
    text = pretty.GetString();
  }
  std::cout << text << "\n";
  return 0;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string plugin_path = ExecutableFolder() + "libtessel.so";
  while (!args.empty() && (args[0] == "--plugin" || args[0].rfind("--plugin=", 0) == 0)) {
    if (args[0] == "--plugin") {
      if (args.size() < 2) {
        std::cerr << "tessel: option --plugin needs a value\n";
        return 2;
      }
      plugin_path = args[1];
      args.erase(args.begin(), args.begin() + 2);
    } else {
      plugin_path = args[0].substr(9);
      args.erase(args.begin());
    }
  }
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kUsage;
    return args.empty() ? 2 : 0;
  }
  std::string command = args[0];
  args.erase(args.begin());
  if (command == "info") return RunInfo(plugin_path);
  if (command == "schema") return RunSchema(args, plugin_path);
  if (command == "group") return RunGroup(args, plugin_path);
  if (command == "encipher") return RunEncipher(args);
  if (command == "decipher") return RunDecipher(args);
  std::cerr << "tessel: unknown command " << command << "\n" << kUsage;
  return 2;
}

}  // namespace
}  // namespace tessel::tools

int main(int argc, char** argv) { return tessel::tools::Main(argc, argv); }
