// Writes a plug-in trace (see CS_ProcessTraced in tessel/tessel.h) for a person: each step on
// a line of its own, indented under the step that ran it; the decisions inside it; the rows
// that decided, quoted from the tables when `rows` knows them; and every change it made.
#ifndef TESSEL_TOOLS_TRACE_TEXT_H_
#define TESSEL_TOOLS_TRACE_TEXT_H_

#include <string>
#include <string_view>

#include "table_rows.h"

namespace tessel::tools {

// False with `*error` set when `trace` is not a trace object.
bool DescribeTrace(std::string_view trace, const TableRows& rows, std::string* text,
                   std::string* error);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_TRACE_TEXT_H_
