#include "group_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <istream>
#include <string>
#include <vector>

#include "command_line.h"
#include "plugin_library.h"

namespace tessel::tools {

namespace {

const char* const kTableFiles[] = {
    "ValidationLists.csv.enc", "Lists.csv.enc",    "RuleDefs.csv.enc",
    "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc",
};

bool IsReadableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string MissingTableFiles(const std::string& folder) {
  std::string missing;
  for (const char* name : kTableFiles) {
    if (IsReadableFile(folder + name)) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  return missing;
}

// Groups every line of `in`, writing one answer line each to `out`. False on a write error.
bool GroupStream(std::istream& in, std::FILE* out, const PluginLibrary& plugin,
                 std::vector<char>& buffer) {
  std::string line;
  while (std::getline(in, line)) {
    std::size_t length = plugin.CallGrowing(buffer, [&](char* data, std::size_t capacity) {
      return plugin.Process(0, line.c_str(), data, capacity);
    });
    if (std::fwrite(buffer.data(), 1, length, out) != length || std::fputc('\n', out) == EOF) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool OpenPreparedPlugin(const std::string& plugin_path, const std::string& data_folder,
                        PluginLibrary* plugin) {
  if (!plugin->Open(plugin_path)) {
    std::cerr << "tessel: " << plugin->error() << "\n";
    return false;
  }
  std::string missing = MissingTableFiles(data_folder);
  if (!missing.empty()) {
    std::cerr << "tessel: the data folder " << data_folder << " lacks " << missing << "\n";
    return false;
  }
  if (!plugin->Prepare(data_folder.c_str())) {
    std::cerr << "tessel: warning: not every grouping method prepared with the tables in "
              << data_folder << "\n";
  }
  return true;
}

int RunGroup(const std::vector<std::string>& args, const std::string& plugin_path) {
  CommandLine line = ParseCommandLine(args, {"data", "output"}, {}, {{'o', "output"}});
  if (!line.error.empty()) {
    std::cerr << "tessel group: " << line.error << "\n";
    return 2;
  }
  std::string data = WithTrailingSeparator(line.Value("data", ExecutableFolder() + "sample"));
  PluginLibrary plugin;
  if (!OpenPreparedPlugin(plugin_path, data, &plugin)) return 1;

  std::FILE* out = stdout;
  std::string output_path = line.Value("output", "-");
  if (output_path != "-") {
    out = std::fopen(output_path.c_str(), "wb");
    if (!out) {
      std::cerr << "tessel group: cannot write " << output_path << "\n";
      return 1;
    }
  }

  std::vector<char> buffer(64 * 1024);
  std::vector<std::string> inputs = line.positional;
  if (inputs.empty()) inputs.push_back("-");
  bool ok = true;
  for (const std::string& input : inputs) {
    bool written;
    if (input == "-") {
      written = GroupStream(std::cin, out, plugin, buffer);
    } else {
      std::ifstream file(input, std::ios::binary);
      if (!file) {
        std::cerr << "tessel group: cannot read " << input << "\n";
        ok = false;
        break;
      }
      written = GroupStream(file, out, plugin, buffer);
    }
    if (!written) {
      std::cerr << "tessel group: cannot write the answers\n";
      ok = false;
      break;
    }
  }
  if (std::fflush(out) != 0) ok = false;
  if (out != stdout && std::fclose(out) != 0) ok = false;
  return ok ? 0 : 1;
}

}  // namespace tessel::tools
