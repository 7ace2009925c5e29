#include "prepared_plugin.h"

#include <sys/stat.h>

#include <iostream>
#include <string_view>
#include <utility>

#include "install_paths.h"
#include "prepare_outcome.h"
#include "tablefile/table_files.h"

namespace tessel::tools {

namespace {

bool IsReadableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string MissingTableFiles(const std::string& folder) {
  std::string missing;
  for (const TableFile& table : kTableFiles) {
    const std::string name = table.EncipheredName();
    if (IsReadableFile(folder + name)) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  return missing;
}

}  // namespace

bool OpenPreparedPlugin(const std::string& plugin_path, const std::string& data_folder,
                        bool allow_damaged, PluginLibrary* plugin,
                        std::vector<std::string>* warnings, std::string* error) {
  if (!plugin->Open(plugin_path, error)) return false;
  std::string missing = MissingTableFiles(data_folder);
  if (!missing.empty()) {
    *error = "the data folder " + data_folder + " lacks " + missing;
    return false;
  }
  const bool prepared = plugin->Prepare(data_folder.c_str());
  PrepareOutcome outcome;
  bool reported = false;
  if (plugin->PrepareReport) {
    std::vector<char> buffer(4096);
    std::size_t length = plugin->CallGrowing(buffer, [&](char* data, std::size_t capacity) {
      return plugin->PrepareReport(data, capacity);
    });
    reported = ReadPrepareOutcome(std::string_view(buffer.data(), length), &outcome);
  }
  return AcceptPreparation(prepared, reported ? &outcome : nullptr, data_folder, allow_damaged,
                           warnings, error);
}

bool OpenPreparedPluginForCommand(const std::string& plugin_path, const std::string& data_option,
                                  bool allow_damaged, PluginLibrary* plugin,
                                  std::vector<std::string>* warnings) {
  const std::string data =
      WithTrailingSeparator(data_option.empty() ? DefaultDataFolder() : data_option);
  std::vector<std::string> said;
  std::string error;
  bool opened = OpenPreparedPlugin(plugin_path, data, allow_damaged, plugin, &said, &error);
  for (const std::string& warning : said) std::cerr << "tessel: " << warning << "\n";
  if (!opened) std::cerr << "tessel: " << error << "\n";
  if (warnings) *warnings = std::move(said);
  return opened;
}

}  // namespace tessel::tools
