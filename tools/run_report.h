// The run report of `tessel group --report FILE.html`: one page a person can open in any
// browser, drawn from the summary JSON of the same run (summary_report.h), so that its figures
// are the summary's: records grouped and failed by method, the most frequent HRGs as a bar
// chart, the most frequent errors by field and message, and for admitted care the spread of
// spell lengths and episode counts. The page is self-contained: styles inline, charts as inline
// SVG, no script, no font or image fetched. Every text from the run is escaped.
#ifndef TESSEL_TOOLS_RUN_REPORT_H_
#define TESSEL_TOOLS_RUN_REPORT_H_

#include <string>
#include <string_view>

namespace tessel::tools {

// The page for `summary_json`; `inputs` names what was grouped, for the heading. A summary
// that cannot be read gives a page that says so.
std::string RunReportHtml(std::string_view summary_json, const std::string& inputs);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_RUN_REPORT_H_
