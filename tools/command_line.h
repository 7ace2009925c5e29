// How the tessel command reads its words: `tessel [--plugin PATH] <command> [options]`, parsed
// with CLI11. Each command is a Command in a module of its own, which declares its subcommand
// and options there (a new command or option is added in its command's module only) and words
// the problems of its words in its own style, from a WordProblem. The messages and the exit
// status 2 for unusable arguments are what scripts and people rely on, so CLI11's own help is
// never shown, nor its error texts, except for a problem tessel has no words of its own for.
#ifndef TESSEL_TOOLS_COMMAND_LINE_H_
#define TESSEL_TOOLS_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tessel::tools {

// The first problem with the words given to a command, if any.
struct WordProblem {
  enum class Kind {
    kNone,
    kUnknownOption,  // `word` is the option as given ("--frobnicate", "-x")
    kMissingValue,   // `word` is the option's long name ("--output" for "-o")
    kOther,          // `word` says what is wrong
  };
  Kind kind = Kind::kNone;
  std::string word;

  bool ok() const { return kind == Kind::kNone; }
};

// The sentence for a problem with a command's words, for "tessel CMD: " to go before it:
// "option --data needs a value", "unknown option --frobnicate", or what else was wrong.
std::string WordProblemText(const WordProblem& problem);

// What tessel's own options, before the command word, said.
struct HostOptions {
  std::string plugin_path;
};

// One subcommand of tessel. Declare binds its options to members of the command, which hold
// the values once the words are read; then Run is called once.
class Command {
 public:
  virtual ~Command() = default;
  // Declares the subcommand and its options on `tessel` (with AddCommand) and returns it.
  virtual CLI::App* Declare(CLI::App* tessel) = 0;
  // Runs the command after its words were read; returns the exit status (2 when `problem`
  // or the values make the words unusable).
  virtual int Run(const WordProblem& problem, const HostOptions& host) = 0;
};

// A subcommand declared as every tessel command is: no help or error text of CLI11's own (the
// command writes its usage), and words it does not know kept for the command's message.
CLI::App* AddCommand(CLI::App* tessel, const std::string& name);

// An option with a value, written "--name V", "--name=V", or "-n V" and "-nV" when `names`
// has a short form ("-o,--output"). Given twice, the last counts.
CLI::Option* AddValueOption(CLI::App* command, const std::string& names, std::string* value);

// The words of a whole command line, once read.
struct TesselWords {
  Command* command = nullptr;   // null when no command was chosen
  WordProblem problem;          // of the command's words, or of tessel's own when no command
  bool help = false;            // "--help", "-h" or "help" where the command belongs
  std::string unknown_command;  // the word that stood where the command belongs
  HostOptions host;
};

// Reads `args` (without the program's name) against `commands`. `host` holds the defaults
// of tessel's own options.
TesselWords ReadTesselWords(const std::vector<std::string>& args,
                            const std::vector<Command*>& commands, HostOptions host);

// Reads `args` and runs the chosen command, or shows `usage`: on stdout for help (status 0)
// and for no command at all (2), on stderr after "tessel: unknown command X" (2). Returns the
// exit status.
int RunTessel(const std::vector<std::string>& args, const std::vector<Command*>& commands,
              const HostOptions& defaults, const char* usage);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_COMMAND_LINE_H_
