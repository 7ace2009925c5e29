// The table subcommands of the tessel command. `encipher` turns a folder of the six plain table
// files into the enciphered files the plug-in reads; `decipher` shows one enciphered file as
// text. Each reports a problem as one line on stderr; exit status 2 for unusable arguments
// (a key that is not 14 characters included), 1 when a file cannot be read or written.
#ifndef TESSEL_TOOLS_TABLE_COMMANDS_H_
#define TESSEL_TOOLS_TABLE_COMMANDS_H_

#include <string>
#include <vector>

#include "command_line.h"

namespace tessel::tools {

// The words both table commands take: an optional key and their files.
class TableCommand : public Command {
 protected:
  // Checks the words; false after printing why. `usage` is the command's synopsis.
  bool WordsAreUsable(const char* name, const char* usage, std::size_t file_count,
                      const WordProblem& problem) const;
  CLI::App* DeclareWords(CLI::App* tessel, const char* name);

  std::string key_;
  std::vector<std::string> files_;
};

// tessel encipher [--key KEY] [--normalise-line-ends] SRC DEST: reads SRC/<Table>.csv for the
// six tables and writes DEST/<Table>.csv.enc, creating DEST. Nothing is written when a source
// file is missing or a table would read damaged (CRLF line ends, a blank or ragged row before
// the end, no rows), each named by file and row; --normalise-line-ends first turns CRLF into LF.
class EncipherCommand : public TableCommand {
 public:
  CLI::App* Declare(CLI::App* tessel) override;
  int Run(const WordProblem& problem, const HostOptions& host) override;

 private:
  bool normalise_line_ends_ = false;
};

// tessel decipher [--key KEY] FILE: prints the plain text of FILE, without its NUL filler.
class DecipherCommand : public TableCommand {
 public:
  CLI::App* Declare(CLI::App* tessel) override { return DeclareWords(tessel, "decipher"); }
  int Run(const WordProblem& problem, const HostOptions& host) override;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_TABLE_COMMANDS_H_
