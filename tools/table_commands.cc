#include "table_commands.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

#include <CLI/CLI.hpp>

#include "tablefile/table_encoder.h"
#include "tablefile/table_files.h"
#include "tablefile/table_key.h"

namespace tessel::tools {

namespace {

namespace fs = std::filesystem;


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

CLI::App* TableCommand::DeclareWords(CLI::App* tessel, const char* name) {
  CLI::App* command = AddCommand(tessel, name);
  key_ = std::string(TableKey());
  AddValueOption(command, "--key", &key_);
  command->add_option("files", files_);
  return command;
}

bool TableCommand::WordsAreUsable(const char* name, const char* usage, std::size_t file_count,
                                  const WordProblem& problem) const {
  if (problem.kind == WordProblem::Kind::kMissingValue) {
    std::cerr << "tessel " << name << ": " << problem.word << " needs a value\n";
    return false;
  }
  if (problem.kind == WordProblem::Kind::kUnknownOption) {
    std::cerr << "tessel " << name << ": unknown option " << problem.word << "; usage: " << usage
              << "\n";
    return false;
  }
  if (!problem.ok()) {
    std::cerr << "tessel " << name << ": " << problem.word << "; usage: " << usage << "\n";
    return false;
  }
  if (files_.size() != file_count) {
    std::cerr << "usage: " << usage << "\n";
    return false;
  }
  if (key_.size() != kTableKeyLength) {
    std::cerr << "tessel " << name << ": the key must be exactly " << kTableKeyLength
              << " characters (it has " << key_.size() << ")\n";
    return false;
  }
  return true;
}

int EncipherCommand::Run(const WordProblem& problem, const HostOptions&) {
  if (!WordsAreUsable("encipher", "tessel encipher [--key KEY] SRC DEST", 2, problem)) return 2;
  const fs::path source = files_[0];
  const fs::path destination = files_[1];
  // Read all six first: a missing source leaves the destination as it was.
  std::vector<std::string> plain(kTableFileCount);
  for (std::size_t i = 0; i < kTableFileCount; ++i) {
    const fs::path file = source / kTableFiles[i].PlainName();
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
  for (std::size_t i = 0; i < kTableFileCount; ++i) {
    const fs::path file = destination / kTableFiles[i].EncipheredName();
    if (!WriteFile(file, EncipherTable(plain[i], key_))) {
      std::cerr << "tessel encipher: cannot write " << file.string() << "\n";
      return 1;
    }
  }
  return 0;
}

int DecipherCommand::Run(const WordProblem& problem, const HostOptions&) {
  if (!WordsAreUsable("decipher", "tessel decipher [--key KEY] FILE", 1, problem)) return 2;
  const std::string& file = files_[0];
  std::string bytes;
  if (!ReadFile(file, &bytes)) {
    std::cerr << "tessel decipher: cannot read " << file << "\n";
    return 1;
  }
  if (bytes.size() % 8 != 0) {
    std::cerr << "tessel decipher: warning: " << file
              << " is not a whole number of 8-byte blocks; its last bytes are meaningless\n";
  }
  const std::string plain = DecipherTable(bytes, key_);
  std::cout.write(plain.data(), static_cast<std::streamsize>(plain.size()));
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace tessel::tools
