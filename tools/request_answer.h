// The answer to one request text, given the same way in the command's own process and in its
// workers: the plug-in's whole answer, or "{}" for a text that holds a NUL byte. JSON text
// holds no NUL, and the plug-in reads a NUL-terminated text, so such a request would otherwise
// be grouped as whatever stands before its first NUL. An answer is rarely much longer than its
// request, so the buffer gets room for twice the request at once: a long request is then
// grouped once, not once to learn its answer's size and again to fetch it, and room the answer
// does not fill takes no memory.
#ifndef TESSEL_TOOLS_REQUEST_ANSWER_H_
#define TESSEL_TOOLS_REQUEST_ANSWER_H_

#include <cstddef>
#include <string_view>

#include "plugin_library.h"
#include "raw_buffer.h"

namespace tessel::tools {

// Puts the answer at buffer->data(), followed by a NUL, and returns its length.
// REQUIRES: request.data()[request.size()] == '\0' (the plug-in is handed the text in place);
// `plugin` open and prepared.
std::size_t AnswerRequest(const PluginLibrary& plugin, std::string_view request,
                          RawBuffer* buffer);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_REQUEST_ANSWER_H_
