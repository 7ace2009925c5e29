// Keeps `tessel group` from writing over what it reads: an output file, a summary or report
// file, or a standard output that is one of the inputs (the same file, under any name) would be
// emptied before it is read, or would grow with the run's own answers until the disk is full.
// Two outputs that are one file would write over each other, leaving whichever closed last.
// Only regular files count: a device or a pipe named twice is no such loop.
#ifndef TESSEL_TOOLS_OUTPUT_GUARD_H_
#define TESSEL_TOOLS_OUTPUT_GUARD_H_

#include <string>
#include <vector>

namespace tessel::tools {

// A file a run writes besides its answers: what it is, for a person ("the summary"), the option
// that names it ("--summary"), and its path (always a named file, "-" included); an empty path
// is no file.
struct OutputFile {
  std::string what;
  std::string option;
  std::string path;
};

// False with `*error` set ("standard output is also the input in.jsonl") when an output is one
// of the inputs. `inputs` as the command takes them ("-" is standard input; none means
// standard input); `answers` "-" for standard output, "" when the run writes no answers.
// Reads only file status: call it before anything is opened for writing.
bool OutputsAreNotInputs(const std::vector<std::string>& inputs, const std::string& answers,
                         const std::vector<OutputFile>& files, std::string* error);

// False with `*error` set ("-o out.json and --summary out.json are the same file") when two of
// the outputs are one file: the same file under any name when it is there already, the same
// path once made absolute when it is not there yet. `answers` as for OutputsAreNotInputs,
// named "-o" (or "standard output" for "-"). Reads only file status.
bool OutputsAreDistinct(const std::string& answers, const std::vector<OutputFile>& files,
                        std::string* error);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_OUTPUT_GUARD_H_
