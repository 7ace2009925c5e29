#include "serve_api.h"

#include <cctype>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace tessel::tools {

namespace {

struct KnownPath {
  std::string_view path;
  std::string_view method;
  Endpoint endpoint;
  const char* allow;
};

constexpr KnownPath kPaths[] = {
    {"/", "GET", Endpoint::kWorkbench, "GET"},
    {"/v1/schema", "GET", Endpoint::kSchema, "GET"},
    {"/v1/info", "GET", Endpoint::kInfo, "GET"},
    {"/healthz", "GET", Endpoint::kHealth, "GET"},
    {"/v1/group", "POST", Endpoint::kGroup, "POST"},
    {"/v1/explain", "POST", Endpoint::kExplain, "POST"},
    {"/v1/request-from-csv", "POST", Endpoint::kRequestFromCsv, "POST"},
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

Route FindRoute(std::string_view method, std::string_view target) {
  std::string_view path = target.substr(0, target.find('?'));
  for (const KnownPath& known : kPaths) {
    if (known.path != path) continue;
    Route route;
    route.endpoint = known.endpoint;
    route.method_allowed = method == known.method;
    route.allow = known.allow;
    return route;
  }
  return Route{};
}

BodyFormat ClassifyContentType(std::string_view content_type) {
  std::string type = Lower(Trim(content_type.substr(0, content_type.find(';'))));
  if (type.empty() || type == "application/json") return BodyFormat::kJson;
  // The names in use for JSON Lines; none is registered, so each client picks its own.
  if (type == "application/jsonl" || type == "application/x-ndjson" ||
      type == "application/x-jsonlines" || type == "application/json-lines" ||
      type == "application/jsonlines") {
    return BodyFormat::kJsonLines;
  }
  return BodyFormat::kUnsupported;
}

bool IsCsvContentType(std::string_view content_type) {
  std::string type = Lower(Trim(content_type.substr(0, content_type.find(';'))));
  return type.empty() || type == "text/csv" || type == "text/plain";
}

bool TakeJsonLine(std::string_view* rest, std::string_view* line) {
  if (rest->empty()) return false;
  std::size_t end = rest->find('\n');
  if (end == std::string_view::npos) {
    *line = *rest;
    *rest = std::string_view();
  } else {
    *line = rest->substr(0, end);
    rest->remove_prefix(end + 1);
  }
  return true;
}

std::string ErrorJson(std::string_view message) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.StartObject();
  writer.Key("Error");
  writer.String(message.data(), static_cast<rapidjson::SizeType>(message.size()));
  writer.EndObject();
  return text.GetString();
}

std::string InfoJson(const ServiceFacts& facts) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.StartObject();
  writer.Key("Name");
  writer.String(facts.name.c_str());
  writer.Key("Kind");
  writer.String(facts.kind.c_str());
  writer.Key("Protocol");
  writer.String(facts.protocol.c_str());
  writer.Key("Description");
  writer.String(facts.description.c_str());
  writer.Key("Version");
  writer.String((std::to_string(facts.version_major) + "." +
                 std::to_string(facts.version_minor)).c_str());
  writer.Key("Interface");
  writer.Int(facts.interface_version);
  writer.Key("Workers");
  writer.Int(facts.workers);
  writer.Key("Explain");
  writer.Bool(facts.explain);
  writer.Key("Warnings");
  writer.StartArray();
  for (const std::string& warning : facts.warnings) writer.String(warning.c_str());
  writer.EndArray();
  writer.EndObject();
  return text.GetString();
}

}  // namespace tessel::tools
