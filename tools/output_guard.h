// Keeps `tessel group` from writing over what it reads: an output file, a summary file, or a
// standard output that is one of the inputs (the same file, under any name) would be emptied
// before it is read, or would grow with the run's own answers until the disk is full. Only
// regular files count: a device or a pipe named twice is no such loop.
#ifndef TESSEL_TOOLS_OUTPUT_GUARD_H_
#define TESSEL_TOOLS_OUTPUT_GUARD_H_

#include <string>
#include <vector>

namespace tessel::tools {

// False with `*error` set ("standard output is also the input in.jsonl") when an output is one
// of the inputs. `inputs` as the command takes them ("-" is standard input; none means
// standard input); `output` "-" for standard output; `summary` "" for none. Reads only file
// status: call it before anything is opened for writing.
bool OutputsAreNotInputs(const std::vector<std::string>& inputs, const std::string& output,
                         const std::string& summary, std::string* error);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_OUTPUT_GUARD_H_
