// Groups one request through the plug-in's traced path and returns both texts whole: the
// answer (the same bytes CS_Process gives) and its trace. Each buffer grows until its text
// fits; the request is asked again when either did not.
#ifndef TESSEL_TOOLS_TRACED_REQUEST_H_
#define TESSEL_TOOLS_TRACED_REQUEST_H_

#include <string>

#include "plugin_library.h"

namespace tessel::tools {

// False with `*error` set when the plug-in has no traced path (an older build) or answered
// nothing (a refused call).
bool GroupTraced(const PluginLibrary& plugin, const std::string& request, std::string* answer,
                 std::string* trace, std::string* error);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_TRACED_REQUEST_H_
