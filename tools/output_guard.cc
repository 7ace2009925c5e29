#include "output_guard.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tessel::tools {

namespace {

// The status of a path, or of standard input or output for "-"; false when there is none.
bool StatusOf(const std::string& path, int standard_fd, struct stat* info) {
  if (path == "-") return fstat(standard_fd, info) == 0;
  return stat(path.c_str(), info) == 0;
}

// The input `output_info` is, by name; "" when it is none of them.
std::string SameAsInput(const struct stat& output_info, const std::vector<std::string>& inputs) {
  if (!S_ISREG(output_info.st_mode)) return "";
  for (const std::string& input : inputs) {
    struct stat info;
    if (!StatusOf(input, STDIN_FILENO, &info)) continue;
    if (info.st_dev == output_info.st_dev && info.st_ino == output_info.st_ino) {
      return input == "-" ? "standard input" : input;
    }
  }
  return "";
}

}  // namespace

bool OutputsAreNotInputs(const std::vector<std::string>& given_inputs, const std::string& answers,
                         const std::vector<OutputFile>& files, std::string* error) {
  const std::vector<std::string> inputs =
      given_inputs.empty() ? std::vector<std::string>{"-"} : given_inputs;
  struct stat info;
  if (!answers.empty() && StatusOf(answers, STDOUT_FILENO, &info)) {
    std::string input = SameAsInput(info, inputs);
    if (!input.empty()) {
      *error = (answers == "-" ? std::string("standard output") : "the output " + answers) +
               " is also the input " + input;
      return false;
    }
  }
  for (const OutputFile& file : files) {
    if (file.path.empty() || stat(file.path.c_str(), &info) != 0) continue;
    std::string input = SameAsInput(info, inputs);
    if (!input.empty()) {
      *error = file.what + " " + file.path + " is also the input " + input;
      return false;
    }
  }
  return true;
}

}  // namespace tessel::tools
