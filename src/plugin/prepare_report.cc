#include "plugin/prepare_report.h"

namespace tessel {

PrepareReport PrepareReport::NothingPrepared() {
  PrepareReport report;
  report.error = "no tables have been prepared yet";
  return report;
}

void WritePrepareReport(JsonWriter& writer, const PrepareReport& report) {
  writer.StartObject();
  WriteKey(writer, "Loaded");
  writer.Bool(report.loaded);
  WriteMember(writer, "Error", report.loaded ? std::string() : report.error);
  WriteKey(writer, "Methods");
  writer.StartArray();
  for (const MethodOutcome& method : report.methods) {
    writer.StartObject();
    WriteMember(writer, "Group", method.group);
    WriteKey(writer, "Prepared");
    writer.Bool(method.prepared);
    WriteMember(writer, "Reason", method.prepared ? std::string() : method.reason);
    writer.EndObject();
  }
  writer.EndArray();
  WriteKey(writer, "Damage");
  writer.StartArray();
  for (const std::string& text : report.damage) WriteString(writer, text);
  writer.EndArray();
  writer.EndObject();
}

}  // namespace tessel
