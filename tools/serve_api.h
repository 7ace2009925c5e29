// What `tessel serve` answers where: the fixed set of paths it knows (there is no file system
// behind it, so no path can reach outside its own page), how a request body's content type
// chooses between one JSON request and JSON Lines, and the small JSON texts of its own answers
// (errors, its description). Pure functions; safe from any thread.
#ifndef TESSEL_TOOLS_SERVE_API_H_
#define TESSEL_TOOLS_SERVE_API_H_

#include <string>
#include <string_view>
#include <vector>

namespace tessel::tools {

enum class Endpoint {
  kWorkbench, kSchema, kInfo, kHealth, kGroup, kExplain, kRequestFromCsv, kUnknown
};

struct Route {
  Endpoint endpoint = Endpoint::kUnknown;
  // False when the path is known but not for this method; `allow` then lists the one it takes.
  bool method_allowed = false;
  const char* allow = "";
};

// `method` as sent ("GET", "POST", ...); `target` the request target, query string and all.
Route FindRoute(std::string_view method, std::string_view target);

enum class BodyFormat { kJson, kJsonLines, kUnsupported };

// By the media type of a Content-Type value, parameters and letter case aside. No content type
// at all is taken as one JSON request.
BodyFormat ClassifyContentType(std::string_view content_type);

// Whether a body of this content type may be CSV text: text/csv, text/plain (what a browser
// sends a string as), or none at all.
bool IsCsvContentType(std::string_view content_type);

// Takes the next line of a JSON Lines body off the front of `*rest`, as `tessel group` reads
// lines: split at line feeds; a last line without one is still a line; an empty body has none.
// False when `*rest` holds no more lines. One at a time, so that a body of a million empty
// lines costs no index of a million entries.
bool TakeJsonLine(std::string_view* rest, std::string_view* line);

// {"Error":"<message>"}, the message escaped as a JSON string.
std::string ErrorJson(std::string_view message);

// The service's description for GET /v1/info.
struct ServiceFacts {
  std::string name, kind, protocol, description;
  int version_major = 0, version_minor = 0, interface_version = 0;
  int workers = 0;
  bool explain = false;  // whether POST /v1/explain can answer (the plug-in has a trace)
  std::vector<std::string> warnings;  // what the preparation warned of (methods not prepared)
};
std::string InfoJson(const ServiceFacts& facts);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_SERVE_API_H_
