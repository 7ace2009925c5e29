// Fuzzes the table reader and the six loaders with arbitrary file bytes, through CS_Prepare on
// a scratch folder, then groups every example request against whatever loaded, then prepares
// the sample tables again and checks that a request of each method answers exactly as with
// the sample tables before. A damaged folder may fail preparation or group oddly, but must
// never crash, leak, or leave anything behind for the next preparation, and its preparation
// report is always one JSON object.
//
// Input: one flag byte, then the body.
//   flag & 0x80: the body is plain table text and is enciphered with the table key first;
//                otherwise the body is written as the enciphered file's bytes.
//   flag & 0x07: 0 to 5 puts the body in that one file (load order) and the sample tables in
//                the other five; 6 and 7 split the body at kPartSeparator into up to six
//                files, the sample table standing in for each part that is missing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "fuzz_inputs.h"
#include "refdata/reference_data.h"
#include "tablefile/table_encoder.h"
#include "tablefile/table_files.h"
#include "tablefile/table_key.h"
#include "tessel/tessel.h"

namespace {

using tessel::fuzz::Fail;

constexpr std::string_view kPartSeparator = "\n--8<--\n";

struct State {
  tessel::fuzz::ScratchFolder folder;
  std::vector<std::string> sample_enciphered;
  std::vector<std::string> requests;
  std::vector<std::string> sample_answers;
  // The first request of each method (by its "Group" text): checking these after every
  // reload is enough to see a method that kept something of the fuzzed tables.
  std::vector<std::size_t> one_per_method;
  std::string sample_schema;
};

State* state = nullptr;

// Asks once without a buffer for the length (with no room, the NUL is not counted), then
// fetches the text, which must then come with its NUL.
std::string Schema() {
  const int32_t length = CS_GetSchema(nullptr, 0);
  if (length <= 0) Fail("CS_GetSchema gave no length");
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  if (CS_GetSchema(buffer.data(), buffer.size()) != length + 1) Fail("the schema count changed");
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The preparation report, whatever the tables were: a host must always be able to read why.
std::string PrepareReport() {
  const int32_t length = CS_PrepareReport(nullptr, 0);
  if (length <= 0) Fail("CS_PrepareReport gave no length");
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  if (CS_PrepareReport(buffer.data(), buffer.size()) != length + 1) {
    Fail("the report count changed");
  }
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

void CheckIsOneObject(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  if (document.HasParseError() || !document.IsObject()) Fail("not a JSON object", text);
}

void PrepareSample() {
  if (!CS_Prepare(tessel::fuzz::SampleFolder().c_str())) {
    Fail("the sample tables no longer prepare every method");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  state = new State;
  std::atexit([] { delete state; });  // removes the scratch folder after a bounded run
  for (const std::string& plain : tessel::fuzz::SamplePlainTables()) {
    state->sample_enciphered.push_back(tessel::EncipherTable(plain, tessel::TableKey()));
  }
  state->requests = tessel::fuzz::ExampleRequests();
  PrepareSample();
  std::vector<std::string> methods_seen;
  for (std::size_t i = 0; i < state->requests.size(); ++i) {
    const std::string& request = state->requests[i];
    state->sample_answers.push_back(tessel::fuzz::FullAnswer(request.c_str()));
    const std::size_t at = request.find("\"Group\":\"");
    const std::string method = at == std::string::npos ? "" : request.substr(at + 9, 4);
    if (std::find(methods_seen.begin(), methods_seen.end(), method) == methods_seen.end()) {
      methods_seen.push_back(method);
      state->one_per_method.push_back(i);
    }
  }
  state->sample_schema = Schema();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flag = data[0];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool encipher = (flag & 0x80) != 0;
  const int which = flag & 0x07;

  std::vector<std::string> files = state->sample_enciphered;
  auto put = [&](int index, std::string_view bytes) {
    files[index] = encipher ? tessel::EncipherTable(bytes, tessel::TableKey()) : std::string(bytes);
  };
  if (which < 6) {
    put(which, body);
  } else {
    std::size_t start = 0;
    for (int index = 0; index < 6 && start <= body.size(); ++index) {
      std::size_t end = body.find(kPartSeparator, start);
      if (end == std::string_view::npos) end = body.size();
      put(index, body.substr(start, end - start));
      start = end + kPartSeparator.size();
    }
  }
  const std::string& folder = state->folder.path();
  for (int i = 0; i < 6; ++i) {
    tessel::fuzz::WriteFile(folder + tessel::kTableFiles[i].EncipheredName(), files[i]);
  }

  CS_Prepare(folder.c_str());
  CheckIsOneObject(PrepareReport());
  for (const std::string& request : state->requests) {
    CheckIsOneObject(tessel::fuzz::FullAnswer(request.c_str()));
  }
  CheckIsOneObject(Schema());

  PrepareSample();
  for (std::size_t i : state->one_per_method) {
    if (tessel::fuzz::FullAnswer(state->requests[i].c_str()) != state->sample_answers[i]) {
      Fail("after the sample tables were prepared again, an answer changed",
           state->requests[i]);
    }
  }
  if (Schema() != state->sample_schema) Fail("the schema changed after preparing again");
  return 0;
}
