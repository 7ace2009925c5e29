// A small reader of "--name value" options and positional arguments for the tessel command.
#ifndef TESSEL_TOOLS_COMMAND_LINE_H_
#define TESSEL_TOOLS_COMMAND_LINE_H_

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tessel::tools {

struct CommandLine {
  std::map<std::string, std::string> values;  // "--data DIR" -> values["data"] = "DIR"
  std::set<std::string> flags;                // "--pretty" -> flags has "pretty"
  std::vector<std::string> positional;
  std::string error;                          // set when the arguments could not be read

  bool Has(const std::string& flag) const { return flags.count(flag) > 0; }
  std::string Value(const std::string& name, const std::string& fallback) const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
  }
};

// Reads `args`: names in `with_value` take the next argument as their value, names in
// `switches` stand alone; "-" alone and anything not starting with "--" is positional; "--"
// ends the options. `short_names` maps one-letter options ("-o") to long names.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::set<std::string>& with_value,
                             const std::set<std::string>& switches,
                             const std::map<char, std::string>& short_names = {});

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_COMMAND_LINE_H_
