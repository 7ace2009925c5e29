// Fuzzes a whole grouping run of `tessel group` past its line reader: requests dealt out in
// batches to worker processes and their answers put back in order (WorkerPool), the answer to
// each request (a NUL byte included), and the run summary's counting, its encoded form and the
// merging of the workers' shares. The answers of two or three workers must be byte for byte
// those of one process and of CS_Process called directly; the summaries of both runs, of a
// count made here and of that count sent through its encoded form in two shares, must be one
// and the same. Any text is also counted as if it were an answer, which the summary must
// survive however deep it nests.
//
// Input: one flag byte, then the body.
//   flag & 0x01 clear: the body's lines are the requests.
//   flag & 0x01 set:   the body is a list of three-byte shapes (kind, copies, size), each a
//                      run of like requests, so that runs cross the batches' limits of lines
//                      and bytes (see ShapedRequests).
//   flag & 0x02:       three workers rather than two.
//   flag & 0x04:       each request carries a context (bytes of any kind, line feeds and NULs
//                      among them, some long), and the answers go through a shaper that writes
//                      each context beside its answer, as `tessel group --csv` does with a
//                      unit's rows: every context must reach the answer of its own request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "answer_shaper.h"
#include "answer_sink.h"
#include "fuzz_inputs.h"
#include "plugin_library.h"
#include "progress_meter.h"
#include "request_grouping.h"
#include "request_source.h"
#include "run_summary.h"
#include "summary_codec.h"
#include "summary_report.h"
#include "tessel/tessel.h"
#include "worker_pool.h"

namespace {

using tessel::fuzz::Fail;
using tessel::tools::RequestSource;
using tessel::tools::RunSummary;

// Enough for batches to grow past their first size of lines with two or three workers.
constexpr std::size_t kMaxRequests = 5000;
constexpr std::size_t kMaxShapedBytes = 3 * tessel::tools::WorkerPool::kBatchBytes;

struct State {
  tessel::tools::PluginLibrary plugin;
  std::vector<std::string> examples;
};
State* state = nullptr;

// The requests as a source of NUL-terminated texts, each credited to its place.
class VectorSource : public RequestSource {
 public:
  VectorSource(const std::vector<std::string>* requests, bool with_contexts)
      : requests_(requests), with_contexts_(with_contexts) {}

  Status Next(std::string_view* request, std::string*) override {
    if (next_ >= requests_->size()) return Status::kEnd;
    const std::string& text = (*requests_)[next_];
    bytes_ += text.size() + 1;
    if (with_contexts_) context_ = ContextOf(next_, text);
    ++next_;
    *request = text;
    return Status::kRequest;
  }
  std::string_view context() const override { return context_; }
  // The context of request `index`: its number, a line feed and a NUL, then a share of the
  // request's own bytes that for some is longer than a batch's room.
  static std::string ContextOf(std::size_t index, const std::string& request) {
    std::string context = std::to_string(index) + "\n" + std::string(1, '\0');
    const std::size_t repeat = index % 5 == 4 ? 3 : index % 3;
    for (std::size_t i = 0; i < repeat; ++i) context += request;
    return context;
  }
  bool nul_terminated() const override { return true; }
  tessel::tools::SourcePosition position() const override {
    return {0, static_cast<int64_t>(next_)};
  }
  std::string Describe(tessel::tools::SourcePosition at) const override {
    return "request " + std::to_string(at.number);
  }
  uint64_t bytes_consumed() const override { return bytes_; }

 private:
  const std::vector<std::string>* requests_;
  const bool with_contexts_;
  std::size_t next_ = 0;
  uint64_t bytes_ = 0;
  std::string context_;
};

// Each answer beside its context, with the context's length in front.
class ContextShaper : public tessel::tools::AnswerShaper {
 public:
  static void ShapeOne(std::string_view context, std::string_view answer, std::string* out) {
    *out += std::to_string(context.size()) + ":";
    out->append(context);
    out->append(answer);
    out->push_back('\n');
  }
  void Shape(std::string_view context, std::string_view request, std::string_view answer,
             std::string* out, RunSummary* summary) override {
    ShapeOne(context, answer, out);
    if (summary) summary->Add(request, answer);
  }
};

class StringSink : public tessel::tools::AnswerSink {
 public:
  bool Accept(std::string_view lines, std::string*) override {
    text.append(lines);
    return true;
  }
  std::string text;
};

std::vector<std::string> LiteralRequests(std::string_view body) {
  std::vector<std::string> requests;
  while (requests.size() < kMaxRequests) {
    std::size_t end = body.find('\n');
    requests.emplace_back(body.substr(0, end));
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return requests;
}

// Three bytes per run: `kind` picks an example request, a text that is no request, one that
// holds a NUL, a nesting `size` * 64 deep, or an example asking for its episodes' "HRG"
// `size` * 64 times over, whose answer outgrows a worker's answer part; `copies` + 1 copies of
// it follow, each plain example padded with `size` * 256 blanks so that few lines fill a
// batch's bytes.
std::vector<std::string> ShapedRequests(std::string_view body) {
  std::vector<std::string> requests;
  std::size_t total = 0;
  for (std::size_t i = 0; i + 2 < body.size(); i += 3) {
    const uint8_t kind = static_cast<uint8_t>(body[i]);
    const std::size_t copies = static_cast<uint8_t>(body[i + 1]) + std::size_t{1};
    const std::size_t size = static_cast<uint8_t>(body[i + 2]);
    std::string text;
    switch (kind % 6) {
      case 0:
        text = state->examples[kind / 6 % state->examples.size()];
        text.insert(1, size * 256, ' ');
        break;
      case 1:
        text = kind & 0x80 ? "" : "not a request";
        break;
      case 2:
        text = state->examples[kind / 6 % state->examples.size()];
        text.insert(text.size() / 2, 1, '\0');
        break;
      case 3:
        text = std::string(size * 64, '[') + std::string(size * 64, ']');
        break;
      case 4: {
        text = state->examples[kind / 6 % state->examples.size()];
        std::string names = R"(,"ExtraEpisodeItems":["HRG")";
        for (std::size_t n = 1; n < size * 64; ++n) names += R"(,"HRG")";
        text.insert(text.size() - 1, names + "]");
        break;
      }
      default:
        text = std::string(size * 64 * 5, ' ');
        for (std::size_t d = 0; d < size * 64; ++d) text.replace(d * 5, 5, "{\"a\":");
        text += "1" + std::string(size * 64, '}');
        break;
    }
    for (std::size_t c = 0; c < copies; ++c) {
      if (requests.size() >= kMaxRequests || total + text.size() > kMaxShapedBytes) {
        return requests;
      }
      requests.push_back(text);
      total += text.size() + 1;
    }
  }
  return requests;
}

// What `tessel group` must answer to one request.
std::string ExpectedAnswer(const std::string& request) {
  if (request.find('\0') != std::string::npos) return "{}";
  return tessel::fuzz::FullAnswer(request.c_str());
}

// The summary as a person's program reads it, with the time and jobs fixed.
std::string Report(const RunSummary& summary) { return tessel::tools::SummaryJson(summary, 0, 1); }

struct Run {
  std::string answers;
  RunSummary summary;
};

Run GroupAll(const std::vector<std::string>& requests, int jobs, bool with_contexts) {
  Run run;
  VectorSource source(&requests, with_contexts);
  StringSink sink;
  ContextShaper shaper;
  tessel::tools::ProgressMeter progress(false, -1);
  std::string error;
  if (!tessel::tools::GroupRequests(state->plugin,
                                    {jobs, {}, with_contexts ? &shaper : nullptr}, &source,
                                    &sink, &progress, &run.summary, &error)) {
    Fail("a run failed", error);
  }
  run.answers = std::move(sink.text);
  return run;
}

RunSummary ThroughTheCodec(const RunSummary& share) {
  RunSummary decoded;
  std::string error;
  if (!tessel::tools::DecodeSummary(tessel::tools::EncodeSummary(share), &decoded, &error)) {
    Fail("an encoded summary could not be read back", error);
  }
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  state = new State;
  std::atexit([] { delete state; });
  tessel::fuzz::PrepareSampleTables();
  // The plug-in is linked in: its exports serve as those a host would have resolved.
  state->plugin.Process = &CS_Process;
  state->examples = tessel::fuzz::ExampleRequests();
  if (state->examples.empty()) Fail("no example requests");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flag = data[0];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::string> requests =
      (flag & 0x01) ? ShapedRequests(body) : LiteralRequests(body);
  const int jobs = (flag & 0x02) ? 3 : 2;
  const bool with_contexts = (flag & 0x04) != 0;

  std::string expected;
  RunSummary counted;
  RunSummary first_share, second_share;
  const std::size_t split = requests.empty() ? 0 : body.size() % (requests.size() + 1);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const std::string answer = ExpectedAnswer(requests[i]);
    if (with_contexts) {
      ContextShaper::ShapeOne(VectorSource::ContextOf(i, requests[i]), answer, &expected);
    } else {
      expected += answer + "\n";
    }
    counted.Add(requests[i], answer);
    (i < split ? first_share : second_share).Add(requests[i], answer);
  }

  const Run alone = GroupAll(requests, 1, with_contexts);
  if (alone.answers != expected) Fail("one process answered otherwise than CS_Process");
  const Run pooled = GroupAll(requests, jobs, with_contexts);
  if (pooled.answers != alone.answers) Fail("the workers answered otherwise than one process");

  const std::string report = Report(counted);
  if (Report(alone.summary) != report) Fail("one process counted otherwise", Report(alone.summary));
  if (Report(pooled.summary) != report) Fail("the workers counted otherwise", Report(pooled.summary));
  RunSummary merged = ThroughTheCodec(first_share);
  merged.Merge(ThroughTheCodec(second_share));
  if (Report(merged) != report) Fail("shares merged through the codec counted otherwise");

  // Any text as an answer, and any bytes as an encoded summary: counted or refused, never a
  // crash; what decodes must encode to itself.
  RunSummary texts;
  for (const std::string& request : requests) texts.Add(request, request);
  if (texts.records() != requests.size()) Fail("a text went uncounted");
  RunSummary decoded;
  std::string error;
  if (tessel::tools::DecodeSummary(body, &decoded, &error) &&
      Report(ThroughTheCodec(decoded)) != Report(decoded)) {
    Fail("a decoded summary does not encode to itself");
  }
  return 0;
}
