#include "output_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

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

// What an output will be once written: an existing regular file by device and inode, a file
// not made yet by its absolute path; neither for a device, a pipe or a folder.
struct OutputIdentity {
  bool known = false;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;

  bool SameAs(const OutputIdentity& other) const {
    if (!known || !other.known || exists != other.exists) return false;
    return exists ? device == other.device && inode == other.inode : path == other.path;
  }
};

// `standard_fd` is the stream "-" stands for, or -1 when "-" is a file's name like any other.
OutputIdentity IdentityOf(const std::string& path, int standard_fd) {
  OutputIdentity identity;
  const bool standard = standard_fd >= 0 && path == "-";
  struct stat info;
  if (standard ? fstat(standard_fd, &info) == 0 : stat(path.c_str(), &info) == 0) {
    identity.known = S_ISREG(info.st_mode);
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
  }
  if (standard || errno != ENOENT) return identity;
  std::error_code failed;
  std::filesystem::path absolute = std::filesystem::weakly_canonical(path, failed);
  if (failed) return identity;
  identity.known = true;
  identity.path = absolute.lexically_normal().string();
  return identity;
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

bool OutputsAreDistinct(const std::string& answers, const std::vector<OutputFile>& files,
                        std::string* error) {
  struct Named {
    std::string name;
    OutputIdentity identity;
  };
  std::vector<Named> outputs;
  if (!answers.empty()) {
    outputs.push_back({answers == "-" ? std::string("standard output") : "-o " + answers,
                       IdentityOf(answers, STDOUT_FILENO)});
  }
  for (const OutputFile& file : files) {
    if (!file.path.empty()) {
      outputs.push_back({file.option + " " + file.path, IdentityOf(file.path, -1)});
    }
  }
  for (std::size_t first = 0; first < outputs.size(); ++first) {
    for (std::size_t second = first + 1; second < outputs.size(); ++second) {
      if (outputs[first].identity.SameAs(outputs[second].identity)) {
        *error = outputs[first].name + " and " + outputs[second].name + " are the same file";
        return false;
      }
    }
  }
  return true;
}

}  // namespace tessel::tools
