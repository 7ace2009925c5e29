// The tessel command: a host of the grouping plug-in for people and scripts.
//
//   tessel [--plugin PATH] info
//   tessel [--plugin PATH] schema [--data DIR] [--pretty] [--allow-damaged-tables]
//   tessel [--plugin PATH] group [--data DIR] [-o FILE] [--jobs N] [--quiet]
//                                [--summary FILE] [--allow-damaged-tables] [FILE...]
//   tessel [--plugin PATH] serve [--data DIR] [--listen ADDR:PORT] [--workers N] [limits]
//   tessel [--plugin PATH] explain [--data DIR] [--json] [--allow-damaged-tables] FILE|-
//   tessel encipher [--key KEY] [--normalise-line-ends] SRC DEST
//   tessel decipher [--key KEY] FILE
//
// Each command is a module of its own; this file only lists them.
#include <string>
#include <vector>

#include "command_line.h"
#include "explain_command.h"
#include "group_command.h"
#include "info_command.h"
#include "install_paths.h"
#include "plugin_library.h"
#include "schema_command.h"
#include "serve_command.h"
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
    "  serve [--data DIR] [--listen ADDR:PORT] group over HTTP, with a workbench page\n"
    "        [--workers N] [limits]           on the loopback address; see tessel serve --help\n"
    "  explain [--data DIR] [--json] FILE|-   group one request and show why: its steps,\n"
    "                                         the deciding table rows, what changed\n"
    "  encipher [--key KEY] SRC DEST          encipher the six plain tables of SRC into DEST\n"
    "           [--normalise-line-ends]       after turning CRLF line ends into LF\n"
    "  decipher [--key KEY] FILE              print the plain text of an enciphered table\n";

int Main(int argc, char** argv) {
  InfoCommand info;
  SchemaCommand schema;
  GroupCommand group;
  ServeCommand serve;
  ExplainCommand explain;
  EncipherCommand encipher;
  DecipherCommand decipher;
  HostOptions defaults;
  defaults.plugin_path = DefaultPluginPath();
  return RunTessel(std::vector<std::string>(argv + 1, argv + argc),
                   {&info, &schema, &group, &serve, &explain, &encipher, &decipher}, defaults,
                   kUsage);
}

}  // namespace
}  // namespace tessel::tools

int main(int argc, char** argv) { return tessel::tools::Main(argc, argv); }
