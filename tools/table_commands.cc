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
#include "tablefile/table_reading.h"

namespace tessel::tools {

namespace {

namespace fs = std::filesystem;

constexpr char kNormaliseFlag[] = "--normalise-line-ends";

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

// CRLF line ends become LF; a carriage return anywhere else is left alone.
std::string NormaliseLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool line_end_follows = i + 1 == text.size() || text[i + 1] == '\n';
    if (text[i] == '\r' && line_end_follows) continue;
    out.push_back(text[i]);
  }
  return out;
}

// Reads the enciphered table back as the plug-in will and appends what it would see as damage,
// naming the plain file the rows came from.
void NoteDamage(const TableFile& table, const fs::path& plain_file, const std::string& enciphered,
                std::string_view key, std::vector<std::string>* damage) {
  TableReading reading(table, plain_file.string(), damage);
  reading.OpenBytes(enciphered, key);
  while (reading.Next()) {
  }
  reading.Finish();
}

}  // namespace

CLI::App* EncipherCommand::Declare(CLI::App* tessel) {
  CLI::App* command = DeclareWords(tessel, "encipher");
  command->add_flag(kNormaliseFlag, normalise_line_ends_);
  return command;
}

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
  // The synopsis in these messages stays as scripts know it; --normalise-line-ends is in the
  // list of commands (tessel --help).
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
    if (normalise_line_ends_) plain[i] = NormaliseLineEnds(plain[i]);
  }
  // Tables the plug-in would read damaged are refused before anything is written: a table that
  // stops early or keeps carriage returns in its fields groups differently, without a word.
  std::vector<std::string> enciphered(kTableFileCount);
  std::vector<std::string> damage;
  for (std::size_t i = 0; i < kTableFileCount; ++i) {
    enciphered[i] = EncipherTable(plain[i], key_);
    NoteDamage(kTableFiles[i], source / kTableFiles[i].PlainName(), enciphered[i], key_, &damage);
  }
  if (!damage.empty()) {
    for (const std::string& line : damage) std::cerr << "tessel encipher: " << line << "\n";
    std::cerr << "tessel encipher: nothing was written; mend the rows named above ("
              << kNormaliseFlag << " turns CRLF line ends into LF)\n";
    return 1;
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
    if (!WriteFile(file, enciphered[i])) {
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
