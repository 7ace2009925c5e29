#include "command_line.h"

namespace tessel::tools {

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::set<std::string>& with_value,
                             const std::set<std::string>& switches,
                             const std::map<char, std::string>& short_names) {
  CommandLine line;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      line.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string name;
    std::string inline_value;
    bool has_inline = false;
    if (arg.size() == 2 && arg[0] == '-' && short_names.count(arg[1])) {
      name = short_names.at(arg[1]);
    } else if (arg.rfind("--", 0) == 0) {
      name = arg.substr(2);
      std::size_t eq = name.find('=');
      if (eq != std::string::npos) {
        inline_value = name.substr(eq + 1);
        name = name.substr(0, eq);
        has_inline = true;
      }
    } else {
      line.error = "unknown option " + arg;
      return line;
    }
    if (with_value.count(name)) {
      if (has_inline) {
        line.values[name] = inline_value;
      } else if (i + 1 < args.size()) {
        line.values[name] = args[++i];
      } else {
        line.error = "option --" + name + " needs a value";
        return line;
      }
    } else if (switches.count(name) && !has_inline) {
      line.flags.insert(name);
    } else {
      line.error = "unknown option " + arg;
      return line;
    }
  }
  return line;
}

}  // namespace tessel::tools
