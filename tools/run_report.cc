#include "run_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <rapidjson/document.h>

#include "display_numbers.h"

namespace tessel::tools {

namespace {

using Value = rapidjson::Value;

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:24px 32px;color:#1f2933;max-width:960px}"
    "h1{font-size:22px;margin-bottom:4px}h2{font-size:17px;margin-top:28px}"
    "p.inputs{color:#52606d;margin-top:0}"
    ".figures{display:flex;gap:12px;flex-wrap:wrap}"
    ".figure{border:1px solid #d9e2ec;border-radius:6px;padding:8px 14px;min-width:100px}"
    ".figure b{display:block;font-size:20px}.figure span{color:#52606d;font-size:13px}"
    "table{border-collapse:collapse;margin-top:8px}"
    "th,td{padding:3px 10px;border-bottom:1px solid #e4e7eb;text-align:left;font-size:14px}"
    "td.n,th.n{text-align:right}svg{display:block;margin-top:8px}"
    "svg text{font-family:sans-serif;font-size:12px;fill:#1f2933}"
    ".none{color:#7b8794}";
constexpr const char* kGroupedColour = "#3f9142";
constexpr const char* kFailedColour = "#c94a4a";
constexpr const char* kBarColour = "#3a6ea5";

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string StringOf(const Value& object, const char* name) {
  if (!object.IsObject()) return {};
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return {};
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

uint64_t NumberOf(const Value& object, const char* name) {
  if (!object.IsObject()) return 0;
  auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsUint64() ? it->value.GetUint64() : 0;
}

const Value& ArrayOf(const Value& object, const char* name) {
  static const Value kEmpty(rapidjson::kArrayType);
  if (!object.IsObject()) return kEmpty;
  auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsArray() ? it->value : kEmpty;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f", value);
  return text;
}

std::string Figure(const std::string& value, const char* label) {
  return "<div class=\"figure\"><b>" + value + "</b><span>" + label + "</span></div>";
}

struct Bar {
  std::string label;
  uint64_t value;
};

// Horizontal bars, one a row, labels at the left and counts at the right end of each bar.
std::string BarChart(const std::vector<Bar>& bars, const char* title) {
  if (bars.empty()) return "<p class=\"none\">None in this run.</p>";
  const double label_width = 180, bar_width = 560, row = 24;
  uint64_t largest = 1;
  for (const Bar& bar : bars) largest = std::max(largest, bar.value);
  const double height = row * static_cast<double>(bars.size()) + 8;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    Number(label_width + bar_width + 90) + "\" height=\"" + Number(height) +
                    "\" role=\"img\" aria-label=\"" + Escaped(title) + "\">";
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const double y = row * static_cast<double>(i) + 4;
    const double width = bar_width * static_cast<double>(bars[i].value) /
                         static_cast<double>(largest);
    svg += "<text x=\"" + Number(label_width - 8) + "\" y=\"" + Number(y + 15) +
           "\" text-anchor=\"end\">" + Escaped(bars[i].label) + "</text>";
    svg += "<rect x=\"" + Number(label_width) + "\" y=\"" + Number(y + 3) + "\" width=\"" +
           Number(std::max(width, 1.0)) + "\" height=\"16\" fill=\"" + kBarColour + "\"/>";
    svg += "<text x=\"" + Number(label_width + width + 6) + "\" y=\"" + Number(y + 15) + "\">" +
           WithThousands(bars[i].value) + "</text>";
  }
  return svg + "</svg>";
}

// One bar per method, grouped and failed side by side in one length.
std::string MethodChart(const Value& methods) {
  if (methods.Empty()) return "<p class=\"none\">No requests were grouped.</p>";
  const double label_width = 120, bar_width = 600, row = 26;
  uint64_t largest = 1;
  for (const Value& method : methods.GetArray()) {
    largest = std::max(largest, NumberOf(method, "Grouped") + NumberOf(method, "Failed"));
  }
  const double height = row * static_cast<double>(methods.Size()) + 30;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    Number(label_width + bar_width + 40) + "\" height=\"" + Number(height) +
                    "\" role=\"img\" aria-label=\"Records by method\">";
  double y = 4;
  for (const Value& method : methods.GetArray()) {
    const double grouped = bar_width * static_cast<double>(NumberOf(method, "Grouped")) /
                           static_cast<double>(largest);
    const double failed = bar_width * static_cast<double>(NumberOf(method, "Failed")) /
                          static_cast<double>(largest);
    svg += "<text x=\"" + Number(label_width - 8) + "\" y=\"" + Number(y + 15) +
           "\" text-anchor=\"end\">" + Escaped(StringOf(method, "Group")) + "</text>";
    svg += "<rect x=\"" + Number(label_width) + "\" y=\"" + Number(y + 3) + "\" width=\"" +
           Number(grouped) + "\" height=\"18\" fill=\"" + kGroupedColour + "\"/>";
    svg += "<rect x=\"" + Number(label_width + grouped) + "\" y=\"" + Number(y + 3) +
           "\" width=\"" + Number(failed) + "\" height=\"18\" fill=\"" + kFailedColour + "\"/>";
    y += row;
  }
  svg += "<rect x=\"" + Number(label_width) + "\" y=\"" + Number(y + 8) +
         "\" width=\"12\" height=\"12\" fill=\"" + kGroupedColour + "\"/><text x=\"" +
         Number(label_width + 18) + "\" y=\"" + Number(y + 18) + "\">grouped</text>";
  svg += "<rect x=\"" + Number(label_width + 100) + "\" y=\"" + Number(y + 8) +
         "\" width=\"12\" height=\"12\" fill=\"" + kFailedColour + "\"/><text x=\"" +
         Number(label_width + 118) + "\" y=\"" + Number(y + 18) + "\">failed</text>";
  return svg + "</svg>";
}

std::string MethodTable(const Value& methods) {
  if (methods.Empty()) return "";
  std::string html =
      "<table><tr><th>Method</th><th class=\"n\">Records</th><th class=\"n\">Grouped</th>"
      "<th class=\"n\">Failed</th><th class=\"n\">Grouped %</th></tr>";
  for (const Value& method : methods.GetArray()) {
    uint64_t records = NumberOf(method, "Records");
    uint64_t grouped = NumberOf(method, "Grouped");
    html += "<tr><td>" + Escaped(StringOf(method, "Group")) + "</td><td class=\"n\">" +
            WithThousands(records) + "</td><td class=\"n\">" + WithThousands(grouped) +
            "</td><td class=\"n\">" + WithThousands(NumberOf(method, "Failed")) +
            "</td><td class=\"n\">" +
            (records ? Number(100.0 * static_cast<double>(grouped) /
                              static_cast<double>(records))
                     : std::string("-")) +
            "</td></tr>";
  }
  return html + "</table>";
}

std::string ErrorTable(const Value& errors) {
  if (errors.Empty()) return "<p class=\"none\">No errors in this run.</p>";
  std::string html =
      "<table><tr><th class=\"n\">Count</th><th>Field</th><th>Message</th></tr>";
  for (const Value& error : errors.GetArray()) {
    html += "<tr><td class=\"n\">" + WithThousands(NumberOf(error, "Count")) + "</td><td>" +
            Escaped(StringOf(error, "Field")) + "</td><td>" +
            Escaped(StringOf(error, "Message")) + "</td></tr>";
  }
  return html + "</table>";
}

std::vector<Bar> Bars(const Value& entries, const char* label, const char* count) {
  std::vector<Bar> bars;
  for (const Value& entry : entries.GetArray()) {
    bars.push_back({StringOf(entry, label), NumberOf(entry, count)});
  }
  return bars;
}

}  // namespace

std::string RunReportHtml(std::string_view summary_json, const std::string& inputs) {
  rapidjson::Document summary;
  summary.Parse(summary_json.data(), summary_json.size());
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>Tessel grouping run</title><style>" +
      std::string(kStyle) + "</style></head><body><h1>Grouping run</h1><p class=\"inputs\">" +
      Escaped(inputs) + "</p>";
  if (summary.HasParseError() || !summary.IsObject()) {
    return html + "<p>The summary of this run cannot be read.</p></body></html>\n";
  }
  double seconds = summary.HasMember("Seconds") && summary["Seconds"].IsNumber()
                       ? summary["Seconds"].GetDouble()
                       : 0;
  int jobs = summary.HasMember("Jobs") && summary["Jobs"].IsInt() ? summary["Jobs"].GetInt() : 0;
  html += "<div class=\"figures\">" +
          Figure(WithThousands(NumberOf(summary, "Records")), "records") +
          Figure(WithThousands(NumberOf(summary, "Grouped")), "grouped") +
          Figure(WithThousands(NumberOf(summary, "Failed")), "failed") +
          Figure(WithThousands(NumberOf(summary, "NotRequests")), "not a request") +
          Figure(Number(seconds) + " s", "grouping time") +
          Figure(std::to_string(jobs), jobs == 1 ? "job" : "jobs") + "</div>";
  const Value& methods = ArrayOf(summary, "Methods");
  html += "<h2>Records by method</h2>" + MethodChart(methods) + MethodTable(methods);
  html += "<h2>Most frequent HRGs</h2>" +
          BarChart(Bars(ArrayOf(summary, "HRGs"), "HRG", "Count"), "Most frequent HRGs");
  html += "<h2>Most frequent errors</h2>" + ErrorTable(ArrayOf(summary, "Errors"));
  if (summary.HasMember("SpellDurations") || summary.HasMember("EpisodeCounts")) {
    html += "<h2>Admitted spells by length in days</h2>" +
            BarChart(Bars(ArrayOf(summary, "SpellDurations"), "Days", "Spells"),
                     "Admitted spells by length in days");
    html += "<h2>Admitted spells by number of episodes</h2>" +
            BarChart(Bars(ArrayOf(summary, "EpisodeCounts"), "Episodes", "Spells"),
                     "Admitted spells by number of episodes");
  }
  return html + "</body></html>\n";
}

}  // namespace tessel::tools
