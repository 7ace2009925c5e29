// The plug-in's exported functions. Each one is a thin door: identity values are constants,
// and the three working exports make sure the processor exists and forward to it. Nothing
// thrown inside may cross this boundary.
#include "plugin/processor.h"
#include "tessel/tessel.h"

namespace {

constexpr const char* kPluginName = "Tessel";
constexpr const char* kPluginKind = "Processor";
constexpr const char* kProtocol = "JSON";
constexpr const char* kDescription = "Brindle 2019-20";
constexpr int32_t kVersion = 11;
constexpr int32_t kVersionMajor = 1;
constexpr int32_t kVersionMinor = 1;

}  // namespace

extern "C" {

int32_t GetVersion(void) { return kVersion; }

PluginInfo* Info(PluginInfo* info) {
  if (!info) return info;
  info->version_major = kVersionMajor;
  info->version_minor = kVersionMinor;
  info->name = kPluginName;
  info->kind = kPluginKind;
  info->protocol = kProtocol;
  info->description = kDescription;
  return info;
}

const char* CS_PluginName(void) { return kPluginName; }
const char* CS_ProtocolFormat(void) { return kProtocol; }
const char* CS_Description(void) { return kDescription; }
int32_t CS_VersionMjr(void) { return kVersionMajor; }
int32_t CS_VersionMnr(void) { return kVersionMinor; }

IProcessor* GetPlugin(void) {
  try {
    return &tessel::Processor::Instance();
  } catch (...) {
    return nullptr;
  }
}

bool CS_Prepare(const char* folder) {
  try {
    return tessel::Processor::Instance().Prepare(folder);
  } catch (...) {
    return false;
  }
}

int32_t CS_GetSchema(char* buffer, size_t capacity) {
  try {
    return tessel::Processor::Instance().GetSchema(buffer, capacity);
  } catch (...) {
    return 0;
  }
}

int32_t CS_Process(int32_t unused, const char* request, char* buffer, size_t capacity) {
  try {
    return tessel::Processor::Instance().Process(unused, request, buffer, capacity);
  } catch (...) {
    return 0;
  }
}

int32_t CS_PrepareReport(char* buffer, size_t capacity) {
  try {
    return tessel::Processor::Instance().GetPrepareReport(buffer, capacity);
  } catch (...) {
    return 0;
  }
}

int32_t CS_ProcessTraced(int32_t unused, const char* request, char* answer,
                         size_t answer_capacity, char* trace, size_t trace_capacity) {
  (void)unused;
  try {
    return tessel::Processor::Instance().ProcessTraced(request, answer, answer_capacity, trace,
                                                       trace_capacity);
  } catch (...) {
    return 0;
  }
}

int32_t CS_TraceLength(void) {
  try {
    return tessel::Processor::Instance().TraceLength();
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
