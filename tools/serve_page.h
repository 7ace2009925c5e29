// The workbench page that `tessel serve` answers at GET /: one self-contained HTML text with its
// script and styles inline, compiled into the command from tools/workbench.html, so that the
// service never reads a file to answer a request.
#ifndef TESSEL_TOOLS_SERVE_PAGE_H_
#define TESSEL_TOOLS_SERVE_PAGE_H_

#include <string_view>

namespace tessel::tools {

std::string_view WorkbenchPage();

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_SERVE_PAGE_H_
