#include "plugin/processor.h"

#include <cstring>
#include <string>
#include <string_view>

#include "plugin/json_writer.h"
#include "plugin/output_buffer.h"
#include "plugin/request_reader.h"
#include "plugin/response_writer.h"
#include "plugin/schema_writer.h"
#include "plugin/trace_recorder.h"
#include "record/grouping_request.h"

namespace tessel {

namespace {

constexpr const char* kUnknownMethod =
    "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL";
constexpr const char* kInternalError = "Internal grouping processor error";
constexpr const char* kEmptyTrace = "{\"Group\":\"\",\"Records\":[],\"Steps\":[]}";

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

IModeProcessor* Processor::FindMode(std::string_view name) {
  const PreparedMode* prepared = FindPrepared(name);
  return prepared ? prepared->mode : nullptr;
}

const Processor::PreparedMode* Processor::FindPrepared(std::string_view name) const {
  if (!load_ok_) return nullptr;
  // The first byte and the length tell nearly every other method apart before a compare.
  for (const PreparedMode& prepared : prepared_modes_) {
    const std::string& own = prepared.name;
    if (own.size() == name.size() && !own.empty() && own[0] == name[0] &&
        std::memcmp(own.data(), name.data(), own.size()) == 0) {
      return &prepared;
    }
  }
  return nullptr;
}

int32_t Processor::Process(int32_t, const char* request, char* buffer, size_t capacity) {
  if (!buffer || capacity < kMinimumCapacity) return 0;
  try {
    RequestArenaScope arena(&arena_);
    return Answer(request, buffer, capacity, nullptr);
  } catch (...) {
    // Only memory exhaustion can get here; the request is answered as not understood.
    return WriteEmptyAnswer(buffer, capacity);
  }
}

int32_t Processor::ProcessTraced(const char* request, char* buffer, size_t capacity, char* trace,
                                 size_t trace_capacity) {
  trace_.clear();
  if (!buffer || capacity < kMinimumCapacity) {
    WriteTrace(trace, trace_capacity);
    return 0;
  }
  int32_t count = 0;
  try {
    RequestArenaScope arena(&arena_);
    TraceRecorder recorder(trace_compares_every_record_);
    count = Answer(request, buffer, capacity, &recorder);
  } catch (...) {
    // As in Process: only memory exhaustion gets here.
    count = WriteEmptyAnswer(buffer, capacity);
    trace_.clear();
  }
  WriteTrace(trace, trace_capacity);
  return count;
}

int32_t Processor::TraceLength() const {
  return static_cast<int32_t>(TraceText().size() + 1);
}

std::string_view Processor::TraceText() const {
  // A request that was not understood, or a call refused for its buffer, has no steps.
  return trace_.empty() ? std::string_view(kEmptyTrace) : std::string_view(trace_);
}

void Processor::WriteTrace(char* trace, size_t capacity) const {
  OutputBuffer out(trace, capacity);
  for (char c : TraceText()) out.Put(c);
  out.Finish();
}

int32_t Processor::Answer(const char* text, char* buffer, size_t capacity,
                          TraceRecorder* recorder) {
  GroupingRequest request;
  ParsedRequest parsed;
  if (!text || !reader_.Read(text, &request, &parsed)) return WriteEmptyAnswer(buffer, capacity);
  if (recorder) recorder->Attach(request, parsed.group_is_text ? parsed.group : "");

  ResponseOutputs outputs;
  const PreparedMode* prepared = parsed.group_is_text ? FindPrepared(parsed.group) : nullptr;
  if (!prepared) {
    request.spell.AddError(ErrorRecord::FreeText("PLUGIN", kUnknownMethod));
  } else {
    IModeProcessor* mode = prepared->mode;
    outputs.spell_fields = mode->OutputSpellFields();
    outputs.episode_fields = mode->OutputEpisodeFields();
    outputs.spell_plan = &prepared->spell;
    outputs.episode_plan = &prepared->episode;
    outputs.grouped = mode->Group(&request);
    if (!outputs.grouped) request.spell.AddError(ErrorRecord::FreeText("PLUGIN", kInternalError));
  }

  // The records end with this call, so the trace is finished while they can still be read.
  if (recorder) trace_ = recorder->Finish();
  OutputBuffer out(buffer, capacity);
  JsonWriter& writer = answer_writer_;
  writer.Reset(out);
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
  load_ok_ = false;
  report_ = PrepareReport();
  if (!folder) {
    report_.error = "no table folder was given";
    return false;
  }
  try {
    if (!store_.Load(std::string(folder), &report_.error, &report_.damage)) return false;
    const bool all_prepared = PrepareModes();
    load_ok_ = true;
    report_.loaded = true;
    return all_prepared;
  } catch (...) {
    // Only memory exhaustion can get here.
    report_ = PrepareReport();
    report_.error = "the tables in " + std::string(folder) + " could not be held in memory";
    return false;
  }
}

bool Processor::PrepareModes() {
  // Every method is prepared, in the one order of methods, even after one has failed.
  bool all_prepared = true;
  for (IModeProcessor* mode : mode_set_.InOrder()) {
    MethodOutcome outcome{mode->Name(), mode->Prepare(&store_), std::string()};
    if (!outcome.prepared) outcome.reason = mode->PrepareFailure();
    all_prepared = all_prepared && outcome.prepared;
    report_.methods.push_back(std::move(outcome));
  }
  // Preparation sets the field lists, so their plans follow it.
  prepared_modes_.clear();
  for (IModeProcessor* mode : mode_set_.InOrder()) {
    prepared_modes_.push_back(PreparedMode{mode->Name(), mode,
                                           OutputPlan(*mode->OutputSpellFields()),
                                           OutputPlan(*mode->OutputEpisodeFields())});
  }
  return all_prepared;
}

int32_t Processor::GetPrepareReport(char* buffer, size_t capacity) const {
  try {
    OutputBuffer out(buffer, capacity);
    JsonWriter writer(out);
    WritePrepareReport(writer, report_);
    return out.Finish();
  } catch (...) {
    return 0;
  }
}

}  // namespace tessel
