// A stand-in plug-in for the tests of the tessel command: it exports the same functions as the
// real one, echoes each request in its answer, and misbehaves on purpose when a request holds
// one of the markers below, so that the host's handling of a plug-in that dies can be seen.
// The build makes it into a loadable module of its own; the tests load it with --plugin.
//
//   ABORT_HERE   the process aborts (SIGABRT)
//   EXIT_HERE    the process exits with status 3
//   SLEEP_HERE   the answer comes after 400 ms, so that a request is surely in flight
//   BIG_ANSWER   the answer carries a 300,000-byte text, far beyond a first buffer
//
// CS_Prepare fails (a degraded preparation) when the folder's path holds "degraded"; the
// preparation report then still says the tables loaded, and it lists no methods, since the
// stand-in has none. Built with FAKE_PLUGIN_BEFORE_REPORT it lacks CS_PrepareReport, as a
// plug-in built before that export did. When the folder's path holds "damaged", the report
// lists two damage lines. When it holds "tabular", the schema gives one method, "T", of up to
// five episodes with an Age and a Diagnosis list, so that CSV extracts can be grouped by it.
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tessel/tessel.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

PluginInfo kInfo = {1, 1, "Fake", "Processor", "JSON", "Fake plug-in for tests"};

void AppendEscaped(std::string* out, const char* text) {
  for (const char* at = text; *at; ++at) {
    unsigned char c = static_cast<unsigned char>(*at);
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      static const char kHex[] = "0123456789ABCDEF";
      out->append("\\u00");
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
}

// The buffer contract of the real plug-in: never past the capacity, always a NUL, the count of
// bytes the whole text needs.
int32_t Deliver(const std::string& text, char* buffer, size_t capacity) {
  if (!buffer || capacity < 256) return 0;
  if (text.size() < capacity) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<int32_t>(text.size() + 1);
  }
  std::memcpy(buffer, text.data(), capacity - 1);
  buffer[capacity - 1] = '\0';
  return static_cast<int32_t>(text.size());
}

}  // namespace

FAKE_EXPORT int32_t GetVersion() { return 11; }
FAKE_EXPORT PluginInfo* Info(PluginInfo* info) {
  *info = kInfo;
  return info;
}
FAKE_EXPORT const char* CS_PluginName() { return kInfo.name; }
FAKE_EXPORT const char* CS_ProtocolFormat() { return kInfo.protocol; }
FAKE_EXPORT const char* CS_Description() { return kInfo.description; }
FAKE_EXPORT int32_t CS_VersionMjr() { return 1; }
FAKE_EXPORT int32_t CS_VersionMnr() { return 1; }
FAKE_EXPORT IProcessor* GetPlugin() { return nullptr; }
bool damaged_tables = false;
bool tabular_schema = false;
FAKE_EXPORT bool CS_Prepare(const char* folder) {
  damaged_tables = folder && std::strstr(folder, "damaged") != nullptr;
  tabular_schema = folder && std::strstr(folder, "tabular") != nullptr;
  return folder && std::strstr(folder, "degraded") == nullptr;
}
#ifndef FAKE_PLUGIN_BEFORE_REPORT
FAKE_EXPORT int32_t CS_PrepareReport(char* buffer, size_t capacity) {
  const char* damage = damaged_tables ? R"("Lists.csv.enc, row 3: first","Code.csv.enc, row 1: second")"
                                      : "";
  return Deliver(std::string(R"({"Loaded":true,"Error":"","Methods":[],"Damage":[)") + damage + "]}",
                 buffer, capacity);
}
#endif
FAKE_EXPORT int32_t CS_GetSchema(char* buffer, size_t capacity) {
  if (!tabular_schema) return Deliver("{}", buffer, capacity);
  return Deliver(R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},
"SpellEpisode":{"Modes":[{"Name":"T","MaxEpisodes":5,"HideSpellOutput":false,
 "InputEpisodeFields":[{"Name":"Id","Type":"string","required":"true"},
   {"Name":"Age","Type":"string","required":"true"},
   {"Name":"Diagnosis","Type":"stringarray","required":"true"}],
 "OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},
   {"Name":"HRG","Type":"string"}],
 "OutputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},
   {"Name":"HRG","Type":"string"}]}]}})",
                 buffer, capacity);
}
FAKE_EXPORT int32_t CS_Process(int32_t, const char* request, char* buffer, size_t capacity) {
  if (!request || request[0] != '{') return Deliver("{}", buffer, capacity);
  if (std::strstr(request, "ABORT_HERE")) std::abort();
  if (std::strstr(request, "EXIT_HERE")) _exit(3);
  if (std::strstr(request, "SLEEP_HERE")) usleep(400 * 1000);
  std::string answer = "{\"Success\":true,\"HRG\":\"FK01A\",\"Echo\":\"";
  AppendEscaped(&answer, request);
  answer += "\"";
  if (std::strstr(request, "BIG_ANSWER")) {
    answer += ",\"Big\":\"" + std::string(300000, 'x') + "\"";
  }
  answer += "}";
  return Deliver(answer, buffer, capacity);
}
