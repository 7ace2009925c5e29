// The traced path through the built plug-in, as a host calls it: it answers exactly as
// CS_Process does, its trace is one JSON object whose changes replay to the answer's items
// and errors, and every table row it names is a row of the sample tables that says what the
// trace says of it.
#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "tablefile/table_encoder.h"
#include "tablefile/table_key.h"
#include "support/test_paths.h"

namespace {

using rapidjson::Value;

using ProcessFn = int32_t (*)(int32_t, const char*, char*, size_t);
using ProcessTracedFn = int32_t (*)(int32_t, const char*, char*, size_t, char*, size_t);

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = row.find(',', start);
    cells.push_back(row.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return cells;
    start = end + 1;
  }
}

// Every example request, of every method.
std::vector<std::string> ExampleRequests() {
  std::vector<std::string> requests;
  for (const char* method : {"apc", "acc", "pcc", "ncc", "nac", "em", "renal"}) {
    const std::string path = tessel::testing::SourceDir() + "/examples/" + method + ".jsonl";
    for (const std::string& line : Lines(ReadFile(path))) {
      if (!line.empty()) requests.push_back(line);
    }
  }
  return requests;
}

std::string Text(const Value& object, const char* key) {
  auto it = object.FindMember(key);
  if (it == object.MemberEnd() || !it->value.IsString()) return "";
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

// What the trace says each record holds at the end: its items (text, or a list written as
// its texts joined by '|'), its errors as "Field: Message" in order, and its success.
struct ReplayedRecord {
  std::map<std::string, const Value*> items;
  std::vector<std::string> errors;
  bool success = false;
};

void Replay(const Value& events, std::map<std::string, ReplayedRecord>* records) {
  for (const Value& event : events.GetArray()) {
    if (event.HasMember("Step")) {
      Replay(event["Events"], records);
      continue;
    }
    const std::string kind = Text(event, "Event");
    ReplayedRecord& record = (*records)[Text(event, "Record")];
    if (kind == "Set") {
      const std::string name = event.HasMember("Item") ? Text(event, "Item") : Text(event, "List");
      record.items[name] = &event["New"];
    } else if (kind == "Error") {
      record.errors.push_back(Text(event, "Field") + ": " + Text(event, "Message"));
    } else if (kind == "ErrorWithdrawn") {
      const std::string withdrawn = Text(event, "Field") + ": " + Text(event, "Message");
      for (auto it = record.errors.begin(); it != record.errors.end(); ++it) {
        if (*it == withdrawn) {
          record.errors.erase(it);
          break;
        }
      }
    } else if (kind == "Success") {
      record.success = event["New"].GetBool();
    }
  }
}

std::vector<std::string> AnswerErrors(const Value& record) {
  std::vector<std::string> errors;
  if (!record.HasMember("Errors")) return errors;
  for (const Value& error : record["Errors"].GetArray()) {
    errors.push_back(Text(error, "Field") + ": " + Text(error, "Message"));
  }
  return errors;
}

class TraceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(tessel::testing::PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    auto prepare = reinterpret_cast<bool (*)(const char*)>(dlsym(handle_, "CS_Prepare"));
    ASSERT_TRUE(prepare(tessel::testing::SampleDataDir().c_str()));
    for (const char* name : {"RuleDefs.csv.enc", "TriggerAndRulesToHrg.csv.enc",
                             "Combination.csv.enc", "ValidationLists.csv.enc"}) {
      const std::string bytes = ReadFile(tessel::testing::SampleDataDir() + name);
      tables_[name] = Lines(tessel::DecipherTable(bytes, tessel::TableKey()));
    }
  }
  static void TearDownTestSuite() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }

  static ProcessFn Process() { return reinterpret_cast<ProcessFn>(dlsym(handle_, "CS_Process")); }
  static ProcessTracedFn Traced() {
    return reinterpret_cast<ProcessTracedFn>(dlsym(handle_, "CS_ProcessTraced"));
  }
  static int32_t TraceLength() {
    return reinterpret_cast<int32_t (*)()>(dlsym(handle_, "CS_TraceLength"))();
  }

  static std::string PlainAnswer(const std::string& request) {
    std::vector<char> buffer(1 << 16);
    Process()(0, request.c_str(), buffer.data(), buffer.size());
    return buffer.data();
  }

  // The traced answer and trace, with buffers large enough for both.
  static void TracedAnswer(const std::string& request, std::string* answer, std::string* trace,
                           int32_t* count = nullptr) {
    std::vector<char> answer_buffer(1 << 16);
    std::vector<char> trace_buffer(1 << 23);
    const int32_t n = Traced()(0, request.c_str(), answer_buffer.data(), answer_buffer.size(),
                               trace_buffer.data(), trace_buffer.size());
    if (count) *count = n;
    *answer = answer_buffer.data();
    *trace = trace_buffer.data();
  }

  // The row of `file` that a row fact names, split into its cells.
  static std::vector<std::string> RowCells(const Value& row) {
    const std::vector<std::string>& lines = tables_[Text(row, "File")];
    const int64_t number = row["Row"].GetInt64();
    EXPECT_GE(number, 1) << Text(row, "File");
    EXPECT_LE(number, static_cast<int64_t>(lines.size())) << Text(row, "File");
    if (number < 1 || number > static_cast<int64_t>(lines.size())) return {};
    return Cells(lines[static_cast<std::size_t>(number - 1)]);
  }

  // Checks every row a trace names against the table it names.
  static void CheckNamedRows(const Value& events, const std::string& lookup_code) {
    std::string code = lookup_code;
    for (const Value& event : events.GetArray()) {
      if (event.HasMember("Step")) {
        CheckNamedRows(event["Events"], code);
        continue;
      }
      const std::string kind = Text(event, "Event");
      if (kind == "Lookup") code = Text(event, "Code");
      if (kind == "Clause") {
        // A rule's clause: its row starts with the rule's name and has the clause's type.
        const std::vector<std::string> cells = RowCells(event["Row"]);
        ASSERT_GE(cells.size(), 3u);
        EXPECT_EQ(cells[0], Text(event, "Rule"));
        EXPECT_EQ(cells[1], Text(event, "Type"));
      } else if (kind == "Entry" || (kind == "Chosen" && event.HasMember("Row"))) {
        // A trigger row: its code column holds the code looked up, its HRG column the HRG.
        const std::vector<std::string> cells = RowCells(event["Row"]);
        ASSERT_GE(cells.size(), 8u);
        EXPECT_EQ(cells[4], Text(event, "HRG"));
        if (!code.empty()) {
          EXPECT_EQ(cells[2], code) << "row " << event["Row"]["Row"].GetInt();
        }
        if (kind == "Entry") {
          EXPECT_EQ(cells[3], Text(event, "Rule"));
        }
      } else if (kind == "Combination") {
        const std::vector<std::string> cells = RowCells(event["Row"]);
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(cells[0], Text(event, "Code"));
        EXPECT_EQ(cells[1], Text(event, "Rule"));
        EXPECT_EQ(cells[2], Text(event, "Into"));
      }
    }
  }

  static void* handle_;
  static std::map<std::string, std::vector<std::string>> tables_;
};

void* TraceTest::handle_ = nullptr;
std::map<std::string, std::vector<std::string>> TraceTest::tables_;

TEST_F(TraceTest, AnswersEveryExampleExactlyAsProcessDoes) {
  for (const std::string& request : ExampleRequests()) {
    std::vector<char> plain(1 << 16);
    const int32_t plain_count = Process()(0, request.c_str(), plain.data(), plain.size());
    std::string answer, trace;
    int32_t count = 0;
    TracedAnswer(request, &answer, &trace, &count);
    EXPECT_EQ(count, plain_count) << request;
    EXPECT_EQ(answer, std::string(plain.data())) << request;
    EXPECT_EQ(TraceLength(), static_cast<int32_t>(trace.size() + 1)) << request;
  }
}

TEST_F(TraceTest, ChangesReplayToTheAnswersItemsErrorsAndSuccess) {
  for (const std::string& request : ExampleRequests()) {
    std::string answer_text, trace_text;
    TracedAnswer(request, &answer_text, &trace_text);
    rapidjson::Document answer, trace, input;
    answer.Parse(answer_text.c_str());
    trace.Parse(trace_text.c_str());
    input.Parse(request.c_str());
    ASSERT_FALSE(trace.HasParseError()) << trace_text;
    ASSERT_TRUE(trace.IsObject());

    std::map<std::string, ReplayedRecord> records;
    Replay(trace["Steps"], &records);

    // A one-episode admitted spell reports its spell items from its episode.
    const Value& episodes = answer["Episodes"];
    const bool spell_from_episode = Text(trace, "Group") == "APC" && episodes.Size() == 1;
    auto check_items = [&](const Value& answered, const ReplayedRecord& replayed,
                           const Value* given, const std::string& label) {
      for (const auto& member : answered.GetObject()) {
        const std::string name = member.name.GetString();
        if (name == "Id" || name == "Success" || name == "Errors" || name == "Episodes") continue;
        auto it = replayed.items.find(name);
        if (it != replayed.items.end()) {
          EXPECT_TRUE(*it->second == member.value) << label << " " << name << " in " << request;
        } else {
          // Never changed: the request brought it.
          ASSERT_TRUE(given && given->HasMember(name.c_str())) << label << " " << name;
          EXPECT_TRUE((*given)[name.c_str()] == member.value) << label << " " << name;
        }
      }
    };
    const Value& given_episodes = input["Spell"]["Episodes"];
    for (rapidjson::SizeType i = 0; i < episodes.Size(); ++i) {
      const std::string label = "Episode " + std::to_string(i + 1);
      check_items(episodes[i], records[label], &given_episodes[i], label);
      EXPECT_EQ(records[label].errors, AnswerErrors(episodes[i])) << label << " " << request;
      EXPECT_EQ(records[label].success, episodes[i]["Success"].GetBool()) << request;
    }
    const std::string spell_label = spell_from_episode ? "Episode 1" : "Spell";
    const Value* spell_given = spell_from_episode ? &given_episodes[0] : &input["Spell"];
    check_items(answer, records[spell_label], spell_given, "Spell");
    EXPECT_EQ(records["Spell"].errors, AnswerErrors(answer)) << request;
    EXPECT_EQ(records["Spell"].success, answer["Success"].GetBool()) << request;
  }
}

TEST_F(TraceTest, EveryNamedRowIsTheTableRowThatSaysSo) {
  for (const std::string& request : ExampleRequests()) {
    std::string answer, trace_text;
    TracedAnswer(request, &answer, &trace_text);
    rapidjson::Document trace;
    trace.Parse(trace_text.c_str());
    ASSERT_TRUE(trace.IsObject()) << request;
    CheckNamedRows(trace["Steps"], "");
  }
}

// The step that decided each of these answers and the trigger row it chose, by the code it
// looked up and the HRG the row holds; a request or two per method.
TEST_F(TraceTest, NamesTheRowThatDecided) {
  struct Case {
    const char* request;
    const char* step;
    const char* code;  // the trigger value looked up
    const char* hrg;
  };
  const Case cases[] = {
      {R"({"Group":"APC","Spell":{"Id":"HIP1","Episodes":[{"Id":"1","PROCODET":"RXX","Age":"72","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"5","MAINSPEF":"110","NEOCARE":"8","TRETSPEF":"110","Diagnosis":["M161","I489","N179"],"Procedure":["W371","Z942"]}]}})",
       "Core1ProcedureLogic", "W371", "HN12A"},
      {R"({"Group":"APC","Spell":{"Id":"HIP1","Episodes":[{"Id":"1","PROCODET":"RXX","Age":"72","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"5","MAINSPEF":"110","NEOCARE":"8","TRETSPEF":"110","Diagnosis":["M161","I489","N179"],"Procedure":["W371","Z942"]}]}})",
       "PBCLogic", "M161", "PBC15B"},
      {R"({"Group":"ACC","Spell":{"Id":"S2","Episodes":[{"Id":"1","ACC_CCUF":"02","BRSD":"0","ARSD":"0","CCL2D":"1","CCL3D":"0","CC_Start_Date":"20180401","CC_Discharge_Date":"20180401"}]}})",
       "AccLogic", "", "XC07Z"},
      {R"({"Group":"NAC","Spell":{"Id":"S3","Episodes":[{"Id":"1","Age":"72","SEX":"1","MAINSPEF":"130","TRETSPEF":"130","FIRSTATT":"1","Procedure":["C863","Y532"]}]}})",
       "Core1ProcedureLogic", "C863", "BZ84A"},
      {R"({"Group":"EM","Spell":{"Id":"S2","Episodes":[{"Id":"1","Age":"70","AEPatGroup":"80","Invest":["12"],"Treat":["05"]}]}})",
       "EmCombinationLogic", "", "VB03Z"},
      {R"({"Group":"NRD","Spell":{"Id":"S1","Episodes":[{"Id":"1","RenalMod":"HD","RenalSite":"HOSP","Age":"45"}]}})",
       "SelectHrg", "HD", "LD01A"},
  };
  for (const Case& c : cases) {
    std::string answer, trace_text;
    TracedAnswer(c.request, &answer, &trace_text);
    EXPECT_NE(answer.find(std::string("\"") + c.hrg + "\""), std::string::npos) << answer;
    // The chosen row inside the named step, wherever that step ran.
    bool found = false;
    std::function<void(const Value&, bool)> walk = [&](const Value& events, bool in_step) {
      std::string code;
      for (const Value& event : events.GetArray()) {
        if (event.HasMember("Step")) {
          walk(event["Events"], in_step || Text(event, "Step") == c.step);
          continue;
        }
        if (Text(event, "Event") == "Lookup") code = Text(event, "Code");
        if (in_step && Text(event, "Event") == "Chosen" && Text(event, "HRG") == c.hrg) {
          const std::vector<std::string> cells = RowCells(event["Row"]);
          ASSERT_GE(cells.size(), 5u);
          if (*c.code) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(cells[2], c.code);
          }
          EXPECT_EQ(cells[4], c.hrg);
          found = true;
        }
      }
    };
    rapidjson::Document trace;
    trace.Parse(trace_text.c_str());
    walk(trace["Steps"], false);
    EXPECT_TRUE(found) << c.step << " chose no row for " << c.hrg << " in " << trace_text;
  }
}

// Admitted care's unbundling looks each procedure up in its nine tables, in order, and the
// trace says so for every table that lacks the code, whether the search is made table by table
// or once for all of them.
TEST_F(TraceTest, UnbundlingNotesEveryTableThatLacksTheCode) {
  const std::string request =
      R"({"Group":"APC","Spell":{"Id":"HIP1","Episodes":[{"Id":"1","PROCODET":"RXX","Age":"72","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"5","MAINSPEF":"110","NEOCARE":"8","TRETSPEF":"110","Diagnosis":["M161","I489","N179"],"Procedure":["W371","Z942"]}]}})";
  std::string answer, trace_text;
  TracedAnswer(request, &answer, &trace_text);
  std::vector<std::string> misses;  // the codes of the step's own Lookup events, in order
  std::function<void(const Value&)> walk = [&](const Value& events) {
    for (const Value& event : events.GetArray()) {
      if (!event.HasMember("Step")) continue;
      if (Text(event, "Step") != "UnbundledLogic") {
        walk(event["Events"]);
        continue;
      }
      for (const Value& inner : event["Events"].GetArray()) {
        if (inner.HasMember("Event") && Text(inner, "Event") == "Lookup") {
          EXPECT_FALSE(inner["Found"].GetBool());
          misses.push_back(Text(inner, "Code"));
        }
      }
    }
  };
  rapidjson::Document trace;
  trace.Parse(trace_text.c_str());
  walk(trace["Steps"]);
  const std::vector<std::string> expected = {"W371", "W371", "W371", "W371", "W371",
                                             "W371", "W371", "W371", "W371", "Z942",
                                             "Z942", "Z942", "Z942", "Z942", "Z942",
                                             "Z942", "Z942", "Z942"};
  EXPECT_EQ(misses, expected) << trace_text;
}

// The trace follows CS_GetSchema's convention at every capacity: nothing past it, a NUL at
// its end, the text cut there, and CS_TraceLength the same whatever the capacity.
TEST_F(TraceTest, TraceBufferContractAtSmallCapacities) {
  const std::string request = ExampleRequests().front();
  std::string answer, full;
  TracedAnswer(request, &answer, &full);
  const std::size_t needed = full.size() + 1;
  for (std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{17},
                               needed - 1, needed, needed + 1}) {
    constexpr std::size_t kGuard = 64;
    std::vector<char> trace(capacity + kGuard, '#');
    std::vector<char> answer_buffer(1 << 16);
    const int32_t count = Traced()(0, request.c_str(), answer_buffer.data(),
                                   answer_buffer.size(), trace.data(), capacity);
    EXPECT_EQ(std::string(answer_buffer.data()), answer) << capacity;
    EXPECT_EQ(count, static_cast<int32_t>(answer.size() + 1));
    EXPECT_EQ(TraceLength(), static_cast<int32_t>(needed)) << capacity;
    for (std::size_t i = capacity; i < trace.size(); ++i) ASSERT_EQ(trace[i], '#') << capacity;
    if (capacity == 0) continue;
    const std::size_t kept = std::min(capacity - 1, full.size());
    EXPECT_EQ(std::string(trace.data(), kept), full.substr(0, kept)) << capacity;
    EXPECT_EQ(trace[kept], '\0') << capacity;
  }
  // A null trace buffer only measures.
  std::vector<char> answer_buffer(1 << 16);
  Traced()(0, request.c_str(), answer_buffer.data(), answer_buffer.size(), nullptr, 1000);
  EXPECT_EQ(TraceLength(), static_cast<int32_t>(needed));
}

TEST_F(TraceTest, RefusedAndNotUnderstoodRequestsHaveNoSteps) {
  const std::string no_steps = R"({"Group":"","Records":[],"Steps":[]})";
  struct Case {
    const char* request;
    std::size_t answer_capacity;
    int32_t count;
    const char* answer;
  };
  const Case cases[] = {
      {"not json", 1 << 16, 3, "{}"},
      {"[1,2]", 1 << 16, 3, "{}"},
      // Below the answer buffer's minimum nothing is answered, as CS_Process does.
      {R"({"Group":"NRD","Spell":{"Episodes":[]}})", 255, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<char> answer(c.answer_capacity, '\0');
    std::vector<char> trace(4096, '#');
    const int32_t count =
        Traced()(0, c.request, answer.data(), answer.size(), trace.data(), trace.size());
    EXPECT_EQ(count, c.count) << c.request;
    if (c.count > 0) {
      EXPECT_STREQ(answer.data(), c.answer) << c.request;
    }
    EXPECT_EQ(std::string(trace.data()), no_steps) << c.request;
  }
  // A method the tables do not know is still traced: the error and who raised it.
  std::string answer, trace;
  TracedAnswer(R"({"Group":"XYZ","Spell":{"Id":"1","Episodes":[]}})", &answer, &trace);
  EXPECT_EQ(answer, PlainAnswer(R"({"Group":"XYZ","Spell":{"Id":"1","Episodes":[]}})"));
  const std::string raised = R"("Event":"Error","Record":"Spell","RaisedBy":"Request")";
  EXPECT_NE(trace.find(raised + R"(,"Field":"PLUGIN")"), std::string::npos) << trace;
}

}  // namespace
