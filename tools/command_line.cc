#include "command_line.h"

#include <algorithm>
#include <iostream>

#include <CLI/CLI.hpp>

namespace tessel::tools {

namespace {

// The option a word names, on `app`: "--data=x" names --data, "-j8" names -j.
const CLI::Option* OptionNamedBy(const CLI::App& app, const std::string& word) {
  std::string name;
  if (word.rfind("--", 0) == 0) {
    name = word.substr(0, word.find('='));
  } else if (word.size() >= 2 && word[0] == '-') {
    name = word.substr(0, 2);
  } else {
    return nullptr;
  }
  return app.get_option_no_throw(name);
}

std::string LongName(const CLI::Option& option) {
  const std::vector<std::string>& names = option.get_lnames();
  if (!names.empty()) return "--" + names.front();
  return "-" + option.get_snames().front();
}

// A switch given a value ("--quiet=yes"), which CLI11 would read as true or false, is not a
// switch that tessel knows. After a parse, `parsed` says so only where CLI11 took the word as
// the switch (rather than as the value of the option before it).
WordProblem SwitchGivenAValue(const CLI::App& app, const std::vector<std::string>& args,
                              bool parsed) {
  WordProblem problem;
  for (const std::string& word : args) {
    if (word == "--") break;
    if (word.rfind("--", 0) != 0 || word.find('=') == std::string::npos) continue;
    const CLI::Option* named = OptionNamedBy(app, word);
    if (named && named->get_expected_max() == 0 && (!parsed || named->count() > 0)) {
      problem.kind = WordProblem::Kind::kUnknownOption;
      problem.word = word;
      break;
    }
  }
  return problem;
}

// CLI11 refuses an option whose value is missing only when the option is the last word (it
// takes any next word as the value), so that word names the option.
WordProblem ProblemOfRefusal(const CLI::App& app, const std::vector<std::string>& args,
                             const CLI::ParseError& refusal) {
  WordProblem problem;
  const CLI::Option* option = args.empty() ? nullptr : OptionNamedBy(app, args.back());
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&refusal) && option) {
    problem.kind = WordProblem::Kind::kMissingValue;
    problem.word = LongName(*option);
    return problem;
  }
  problem = SwitchGivenAValue(app, args, false);
  if (problem.ok()) {
    problem.kind = WordProblem::Kind::kOther;
    problem.word = refusal.what();
  }
  return problem;
}

// The first word of `app` that no option took and that looks like an option; "--", which
// ends the options, is not one.
WordProblem ProblemOfLeftovers(const CLI::App& app) {
  WordProblem problem;
  for (const std::string& word : app.remaining()) {
    if (word == "--" || word.size() < 2 || word[0] != '-') continue;
    problem.kind = WordProblem::Kind::kUnknownOption;
    problem.word = word;
    break;
  }
  return problem;
}

// The words after the first "--" that follows the command word: files, whatever they look
// like. They are taken off `args` and given to the command's positional option after parsing,
// because CLI11 hands them back to tessel itself once the command has had a positional word.
std::vector<std::string> TakeWordsAfterOptions(const std::vector<CLI::App*>& apps,
                                               std::vector<std::string>* args) {
  auto names_command = [&apps](const std::string& word) {
    for (const CLI::App* app : apps) {
      if (app->get_name() == word) return true;
    }
    return false;
  };
  auto command_word = std::find_if(args->begin(), args->end(), names_command);
  if (command_word == args->end()) return {};
  auto end_of_options = std::find(command_word + 1, args->end(), "--");
  if (end_of_options == args->end()) return {};
  std::vector<std::string> words(end_of_options + 1, args->end());
  args->erase(end_of_options, args->end());
  return words;
}

void AddPositionalWords(CLI::App* app, const std::vector<std::string>& words) {
  if (words.empty()) return;
  std::vector<CLI::Option*> positional =
      app->get_options([](const CLI::Option* option) { return option->get_positional(); });
  if (positional.empty()) return;
  for (const std::string& word : words) positional.front()->add_result(word);
  positional.front()->run_callback();
}

}  // namespace

CLI::App* AddCommand(CLI::App* tessel, const std::string& name) {
  CLI::App* command = tessel->add_subcommand(name);
  command->set_help_flag();
  command->allow_extras();
  return command;
}

CLI::Option* AddValueOption(CLI::App* command, const std::string& names, std::string* value) {
  return command->add_option(names, *value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

TesselWords ReadTesselWords(const std::vector<std::string>& args,
                            const std::vector<Command*>& commands, HostOptions host) {
  TesselWords words;
  CLI::App tessel;
  tessel.set_help_flag();
  tessel.allow_extras();
  // One command a run: after it, a word that names another command is a file or a value.
  tessel.require_subcommand(0, 1);
  AddValueOption(&tessel, "--plugin", &host.plugin_path);
  std::vector<std::pair<CLI::App*, Command*>> declared;
  std::vector<CLI::App*> apps;
  for (Command* command : commands) {
    apps.push_back(command->Declare(&tessel));
    declared.push_back({apps.back(), command});
  }

  std::vector<std::string> options = args;
  std::vector<std::string> files = TakeWordsAfterOptions(apps, &options);
  // CLI11 reads the words back to front from a vector.
  std::vector<std::string> reversed(options.rbegin(), options.rend());
  CLI::App* chosen = nullptr;
  try {
    tessel.parse(reversed);
  } catch (const CLI::ParseError& refusal) {
    for (const auto& [app, command] : declared) {
      if (app->parsed()) {
        chosen = app;
        words.command = command;
      }
    }
    words.problem = ProblemOfRefusal(chosen ? *chosen : tessel, options, refusal);
    words.host = host;
    return words;
  }
  words.host = host;
  // A word before the command that is not tessel's own option stands where the command
  // belongs: it is either a request for help or a command that does not exist.
  for (const std::string& word : tessel.remaining()) {
    if (word == "--help" || word == "-h" || word == "help") {
      words.help = true;
    } else {
      words.unknown_command = word;
    }
    return words;
  }
  for (const auto& [app, command] : declared) {
    if (!app->parsed()) continue;
    words.command = command;
    words.problem = ProblemOfLeftovers(*app);
    if (words.problem.ok()) words.problem = SwitchGivenAValue(*app, options, true);
    AddPositionalWords(app, files);
  }
  return words;
}

int RunTessel(const std::vector<std::string>& args, const std::vector<Command*>& commands,
              const HostOptions& defaults, const char* usage) {
  TesselWords words = ReadTesselWords(args, commands, defaults);
  if (!words.command) {
    if (words.problem.kind == WordProblem::Kind::kMissingValue) {
      std::cerr << "tessel: option " << words.problem.word << " needs a value\n";
      return 2;
    }
    if (!words.problem.ok()) {
      std::cerr << "tessel: " << words.problem.word << "\n" << usage;
      return 2;
    }
    if (!words.unknown_command.empty()) {
      std::cerr << "tessel: unknown command " << words.unknown_command << "\n" << usage;
      return 2;
    }
    std::cout << usage;
    return words.help ? 0 : 2;
  }
  return words.command->Run(words.problem, words.host);
}

std::string WordProblemText(const WordProblem& problem) {
  switch (problem.kind) {
    case WordProblem::Kind::kMissingValue:
      return "option " + problem.word + " needs a value";
    case WordProblem::Kind::kUnknownOption:
      return "unknown option " + problem.word;
    case WordProblem::Kind::kOther:
    case WordProblem::Kind::kNone:
      break;
  }
  return problem.word;
}

}  // namespace tessel::tools
