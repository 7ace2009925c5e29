// The table subcommands of the tessel command. `encipher` turns a folder of the six plain table
// files into the enciphered files the plug-in reads; `decipher` shows one enciphered file as
// text. `args` are the words after the subcommand. Each returns the process exit status and
// reports a problem as one line on stderr.
#ifndef TESSEL_TOOLS_TABLE_COMMANDS_H_
#define TESSEL_TOOLS_TABLE_COMMANDS_H_

#include <string>
#include <vector>

namespace tessel {

// tessel encipher [--key KEY] SRC DEST: reads SRC/<Table>.csv for the six tables and writes
// DEST/<Table>.csv.enc, creating DEST. Nothing is written when a source file is missing.
int RunEncipher(const std::vector<std::string>& args);

// tessel decipher [--key KEY] FILE: prints the plain text of FILE, without its NUL filler.
int RunDecipher(const std::vector<std::string>& args);

}  // namespace tessel

#endif  // TESSEL_TOOLS_TABLE_COMMANDS_H_
