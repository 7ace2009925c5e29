#include "table_commands.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

#include "refdata/table_encoder.h"
#include "refdata/table_key.h"

namespace tessel {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKeyLength = 14;

// The six tables, in the order the plug-in loads them.
constexpr const char* kTables[] = {"ValidationLists",      "Lists",       "RuleDefs",
                                   "TriggerAndRulesToHrg", "Combination", "Code"};

// The words of a table subcommand: an optional key and the positional arguments.
struct TableArgs {
  std::string key;
  std::vector<std::string> positional;
};

bool ParseTableArgs(const char* command, const std::vector<std::string>& args,
                    std::size_t positional_count, const char* usage, TableArgs* out) {
  out->key = std::string(TableKey());
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--key") {
      if (i + 1 == args.size()) {
        std::cerr << "tessel " << command << ": --key needs a value\n";
        return false;
      }
      out->key = args[++i];
    } else if (arg.compare(0, 6, "--key=") == 0) {
      out->key = arg.substr(6);
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "tessel " << command << ": unknown option " << arg << "; usage: " << usage
                << "\n";
      return false;
    } else {
      out->positional.push_back(arg);
    }
  }
  if (out->positional.size() != positional_count) {
    std::cerr << "usage: " << usage << "\n";
    return false;
  }
  if (out->key.size() != kKeyLength) {
    std::cerr << "tessel " << command << ": the key must be exactly " << kKeyLength
              << " characters (it has " << out->key.size() << ")\n";
    return false;
  }
  return true;
}

bool ReadFile(const fs::path& path, std::string* bytes) {
  std::error_code error;
  if (fs::is_directory(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  *bytes = text.str();
  return true;
}

// Writes next to `path` and renames, so that a build never sees half a table file.
bool WriteFile(const fs::path& path, const std::string& bytes) {
  fs::path partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(partial, path, error);
  if (error) fs::remove(partial, error);
  return !error;
}

}  // namespace

int RunEncipher(const std::vector<std::string>& args) {
  TableArgs parsed;
  if (!ParseTableArgs("encipher", args, 2, "tessel encipher [--key KEY] SRC DEST", &parsed)) {
    return 2;
  }
  const fs::path source = parsed.positional[0];
  const fs::path destination = parsed.positional[1];
  // Read all six first: a missing source leaves the destination as it was.
  std::vector<std::string> plain(std::size(kTables));
  for (std::size_t i = 0; i < std::size(kTables); ++i) {
    const fs::path file = source / (std::string(kTables[i]) + ".csv");
    if (!ReadFile(file, &plain[i])) {
      std::cerr << "tessel encipher: cannot read " << file.string() << "\n";
      return 1;
    }
  }
  std::error_code error;
  fs::create_directories(destination, error);
  if (error) {
    std::cerr << "tessel encipher: cannot create " << destination.string() << ": "
              << error.message() << "\n";
    return 1;
  }
  for (std::size_t i = 0; i < std::size(kTables); ++i) {
    const fs::path file = destination / (std::string(kTables[i]) + ".csv.enc");
    if (!WriteFile(file, EncipherTable(plain[i], parsed.key))) {
      std::cerr << "tessel encipher: cannot write " << file.string() << "\n";
      return 1;
    }
  }
  return 0;
}

int RunDecipher(const std::vector<std::string>& args) {
  TableArgs parsed;
  if (!ParseTableArgs("decipher", args, 1, "tessel decipher [--key KEY] FILE", &parsed)) {
    return 2;
  }
  const std::string& file = parsed.positional[0];
  std::string bytes;
  if (!ReadFile(file, &bytes)) {
    std::cerr << "tessel decipher: cannot read " << file << "\n";
    return 1;
  }
  if (bytes.size() % 8 != 0) {
    std::cerr << "tessel decipher: warning: " << file
              << " is not a whole number of 8-byte blocks; its last bytes are meaningless\n";
  }
  const std::string plain = DecipherTable(bytes, parsed.key);
  std::cout.write(plain.data(), static_cast<std::streamsize>(plain.size()));
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace tessel
