#include "plugin/processor.h"

#include <string>

#include "plugin/json_writer.h"
#include "plugin/output_buffer.h"
#include "plugin/request_reader.h"
#include "plugin/response_writer.h"
#include "plugin/schema_writer.h"
#include "record/grouping_request.h"

namespace tessel {

namespace {

constexpr const char* kUnknownMethod =
    "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL";
constexpr const char* kInternalError = "Internal grouping processor error";

// The answer to text that says nothing understandable: an empty object.
int32_t WriteEmptyAnswer(char* buffer, size_t capacity) {
  OutputBuffer out(buffer, capacity);
  out.Put('{');
  out.Put('}');
  return out.Finish();
}

}  // namespace

Processor& Processor::Instance() {
  static Processor processor;
  return processor;
}

IModeProcessor* Processor::FindMode(std::string_view name) const {
  if (!load_ok_) return nullptr;
  auto it = modes_.find(name);
  return it == modes_.end() ? nullptr : it->second;
}

int32_t Processor::Process(int32_t, const char* request, char* buffer, size_t capacity) {
  if (!buffer || capacity < kMinimumCapacity) return 0;
  try {
    return Answer(request, buffer, capacity);
  } catch (...) {
    // Only memory exhaustion can get here; the request is answered as not understood.
    return WriteEmptyAnswer(buffer, capacity);
  }
}

int32_t Processor::Answer(const char* text, char* buffer, size_t capacity) {
  GroupingRequest request;
  ParsedRequest parsed;
  if (!text || !ReadRequest(text, &request, &parsed)) return WriteEmptyAnswer(buffer, capacity);

  ResponseOutputs outputs;
  IModeProcessor* mode = parsed.group_is_text ? FindMode(parsed.group) : nullptr;
  if (!mode) {
    request.spell.AddError(ErrorRecord::FreeText("PLUGIN", kUnknownMethod));
  } else {
    outputs.spell_fields = mode->OutputSpellFields();
    outputs.episode_fields = mode->OutputEpisodeFields();
    outputs.grouped = mode->Group(&request);
    if (!outputs.grouped) request.spell.AddError(ErrorRecord::FreeText("PLUGIN", kInternalError));
  }

  OutputBuffer out(buffer, capacity);
  JsonWriter writer(out);
  writer.StartObject();
  WriteResponseMembers(writer, request, parsed, outputs);
  writer.EndObject();
  return out.Finish();
}

int32_t Processor::GetSchema(char* buffer, size_t capacity) {
  try {
    OutputBuffer out(buffer, capacity);
    JsonWriter writer(out);
    WriteSchema(writer, [this](std::string_view name) -> const IModeProcessor* {
      return FindMode(name);
    });
    return out.Finish();
  } catch (...) {
    return 0;
  }
}

bool Processor::Prepare(const char* folder) {
  if (!folder) return false;
  try {
    if (!store_.Load(std::string(folder))) {
      load_ok_ = false;
      return false;
    }
    // emplace never replaces, so a repeated preparation leaves the registry as it was.
    for (IModeProcessor* mode : mode_set_.InRegistrationOrder()) modes_.emplace(mode->Name(), mode);
    bool all_prepared = true;
    for (auto& entry : modes_) all_prepared = entry.second->Prepare(&store_) && all_prepared;
    load_ok_ = true;
    return all_prepared;
  } catch (...) {
    load_ok_ = false;
    return false;
  }
}

}  // namespace tessel
