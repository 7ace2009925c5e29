#include "csv_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <CLI/CLI.hpp>

namespace tessel::tools {

void CsvWords::Declare(CLI::App* command, bool with_keep) {
  command->add_flag("--csv", csv);
  AddValueOption(command, "--method", &method);
  AddValueOption(command, "--spell-key", &spell_key);
  AddValueOption(command, "--episode-order", &episode_order);
  if (with_keep) AddValueOption(command, "--keep", &keep);
  AddValueOption(command, "--map", &map_path);
  AddValueOption(command, "--delimiter", &delimiter);
}

bool CsvWords::ReadTableOptions(tabular::TabularOptions* options, std::string* error) const {
  options->method = method;
  options->spell_key = spell_key;
  options->episode_order = episode_order;
  options->keep = SplitCommas(keep);
  if (map_path.empty()) return true;
  std::string text;
  if (!ReadWholeFile(map_path, &text, error)) return false;
  if (!tabular::ReadColumnMap(text, &options->map, error)) {
    *error = map_path + ": " + *error;
    return false;
  }
  return true;
}

bool ReadDelimiter(const std::string& text, char* delimiter) {
  if (text.empty() || text == ",") *delimiter = ',';
  else if (text == ";" || text == "|") *delimiter = text[0];
  else if (text == "tab" || text == "\\t" || text == "\t") *delimiter = '\t';
  else return false;
  return true;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) text->append(chunk, n);
  bool ok = !std::ferror(file);
  std::fclose(file);
  if (!ok) *error = "cannot read " + path;
  return ok;
}

}  // namespace tessel::tools
