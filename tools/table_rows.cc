#include "table_rows.h"

#include <fstream>
#include <iterator>

#include "tablefile/table_encoder.h"
#include "tablefile/table_files.h"

namespace tessel::tools {

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text, start, stop - start);
    start = end + 1;
  }
  return lines;
}

}  // namespace

void TableRows::Read(const std::string& folder, std::string_view key) {
  files_.clear();
  for (const TableFile& table : kTableFiles) {
    const std::string name = table.EncipheredName();
    std::ifstream in(folder + name, std::ios::binary);
    if (!in) continue;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    files_[name] = SplitLines(DecipherTable(bytes, key));
  }
}

std::string_view TableRows::Row(std::string_view file, long row) const {
  auto it = files_.find(file);
  if (it == files_.end() || row < 1 || static_cast<std::size_t>(row) > it->second.size()) {
    return {};
  }
  return it->second[static_cast<std::size_t>(row - 1)];
}

}  // namespace tessel::tools
