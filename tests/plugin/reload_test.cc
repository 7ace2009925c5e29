// Repeated preparation of one processor: complete table sets alternate with sets on which a
// method's preparation stops half way and with loads that fail outright, grouping the example
// requests after each. Every preparation rebinds the methods to a store that was emptied and
// refilled, so a reference kept from an earlier load would read freed tables here; the sanitizer
// build (make sanitize) turns such a read, and any leak, into a failure.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/processor.h"
#include "support/table_fixture.h"
#include "support/test_paths.h"

namespace tessel {
namespace {

using testing::DropRowsStartingWith;
using testing::ReadLines;
using testing::SampleRows;
using testing::TableFolder;
using testing::TableRows;

// The schema while grouping is refused: no method is offered.
constexpr char kEmptySchema[] =
    R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})";

// The beginning of every answer while grouping is refused.
constexpr char kRefused[] =
    R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method)";

struct ExampleRequest {
  std::string method;  // the request's "Group"
  std::string text;
};

std::vector<ExampleRequest> ExampleRequests() {
  std::vector<ExampleRequest> requests;
  const std::filesystem::path folder = testing::SourceDir() + "/examples";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    for (std::string& line : ReadLines(file)) {
      const std::string key = R"("Group":")";
      std::size_t at = line.find(key);
      std::string method;
      if (at != std::string::npos) {
        at += key.size();
        method = line.substr(at, line.find('"', at) - at);
      }
      requests.push_back({method, std::move(line)});
    }
  }
  return requests;
}

std::string Answer(Processor& processor, const std::string& request) {
  std::vector<char> buffer(1 << 20);
  int32_t count = processor.Process(0, request.c_str(), buffer.data(), buffer.size());
  if (count <= 0 || static_cast<std::size_t>(count) >= buffer.size()) return "(no answer)";
  return std::string(buffer.data(), static_cast<std::size_t>(count) - 1);
}

std::vector<std::string> AnswerAll(Processor& processor,
                                   const std::vector<ExampleRequest>& requests) {
  std::vector<std::string> answers;
  for (const ExampleRequest& request : requests) answers.push_back(Answer(processor, request.text));
  return answers;
}

std::string Schema(Processor& processor) {
  int32_t count = processor.GetSchema(nullptr, 0);
  std::vector<char> buffer(static_cast<std::size_t>(count) + 1);
  processor.GetSchema(buffer.data(), buffer.size());
  return std::string(buffer.data());
}

// A table set on which the load succeeds but one method cannot bind a name it needs. Methods
// not listed in `affected` must answer exactly as with the complete set.
struct DegradedSet {
  const char* what;
  std::function<void(TableRows*)> change;
  std::vector<std::string> affected;
};

std::vector<DegradedSet> DegradedSets() {
  auto drop_logic = [](const char* logic) {
    return [logic](TableRows* rows) { DropRowsStartingWith(&rows->triggers, logic); };
  };
  auto drop_list = [](const char* list) {
    return [list](TableRows* rows) { DropRowsStartingWith(&rows->lists, list); };
  };
  return {
      {"APC without the trauma logic Core4", drop_logic("Core4"), {"APC"}},
      {"APC without the trauma hierarchy MTPH", drop_list("MTPH"), {"APC"}},
      {"APC without the spell diagnosis hierarchy DiagHier", drop_list("DiagHier"), {"APC"}},
      {"APC without the burn logic Core7", drop_logic("Core7"), {"APC"}},
      {"NAC without the specialty unbundling USPC2", drop_logic("USPC2"), {"NAC"}},
      {"NAC without the alternative HRG logic Core6", drop_logic("Core6"), {"NAC"}},
      {"EM without its logic", drop_logic("EM"), {"EM"}},
      {"ACC without its logic", drop_logic("ACC1"), {"ACC"}},
      {"PCC without its hierarchy", drop_list("PCCHier"), {"PCC"}},
      {"NCC without its hierarchy", drop_list("NCCHier"), {"NCC"}},
      {"NRD without its logic", drop_logic("Renal"), {"NRD"}},
      {"every method without the code list Site", drop_list("Site"),
       {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"}},
  };
}

class ReloadTest : public ::testing::Test {
 protected:
  ReloadTest() : complete_rows_(SampleRows()), complete_(complete_rows_), requests_(ExampleRequests()) {}

  void PrepareComplete() { ASSERT_TRUE(processor_.Prepare(complete_.path().c_str())); }

  TableRows complete_rows_;
  TableFolder complete_;
  std::vector<ExampleRequest> requests_;
  Processor processor_;
};

TEST_F(ReloadTest, TheExamplesCoverEveryMethod) {
  std::vector<std::string> methods;
  for (const ExampleRequest& r : requests_) methods.push_back(r.method);
  for (const char* method : {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"}) {
    EXPECT_NE(std::find(methods.begin(), methods.end(), method), methods.end()) << method;
  }
}

TEST_F(ReloadTest, DegradedPreparationsBetweenCompleteOnesLeaveNoTrace) {
  PrepareComplete();
  const std::vector<std::string> baseline = AnswerAll(processor_, requests_);
  const std::string baseline_schema = Schema(processor_);
  for (const std::string& answer : baseline) ASSERT_NE(answer.rfind(kRefused, 0), 0u) << answer;

  for (const DegradedSet& set : DegradedSets()) {
    SCOPED_TRACE(set.what);
    TableRows rows = complete_rows_;
    set.change(&rows);
    TableFolder degraded(rows);
    EXPECT_FALSE(processor_.Prepare(degraded.path().c_str()));
    const std::vector<std::string> during = AnswerAll(processor_, requests_);
    ASSERT_EQ(during.size(), requests_.size());
    for (std::size_t i = 0; i < requests_.size(); ++i) {
      const bool affected = std::find(set.affected.begin(), set.affected.end(),
                                      requests_[i].method) != set.affected.end();
      if (affected) {
        // Still an answer that lists the spell, never refusal and never silence.
        EXPECT_EQ(during[i].rfind("{\"Success\":", 0), 0u) << during[i];
        EXPECT_EQ(during[i].rfind(kRefused, 0), std::string::npos) << during[i];
      } else {
        EXPECT_EQ(during[i], baseline[i]) << requests_[i].text;
      }
    }
    Schema(processor_);  // must not read the methods' stale bindings either

    PrepareComplete();
    EXPECT_EQ(AnswerAll(processor_, requests_), baseline);
    EXPECT_EQ(Schema(processor_), baseline_schema);
  }
}

TEST_F(ReloadTest, FailedLoadsRefuseGroupingUntilACompleteOneSucceeds) {
  struct FailedLoad {
    const char* what;
    std::function<void(TableRows*)> change;  // applied to the complete rows
    std::function<void(const TableFolder&)> damage;
  };
  const FailedLoad loads[] = {
      {"a missing code table file", nullptr,
       [](const TableFolder& f) { f.Remove("Code.csv.enc"); }},
      {"a missing list database file", nullptr,
       [](const TableFolder& f) { f.Remove("Lists.csv.enc"); }},
      {"a rule naming a list the list database lacks, half way through the rules",
       [](TableRows* rows) {
         rows->rules.insert(rows->rules.begin() + static_cast<long>(rows->rules.size() / 2),
                            "BROKEN,DataItemInList,Diagnosis,1,1,0,NoSuchList");
       },
       nullptr},
      {"a trigger row naming a rule that does not exist",
       [](TableRows* rows) {
         rows->triggers.insert(rows->triggers.begin() + static_cast<long>(rows->triggers.size() / 2),
                               "Core1,ICD,A00,NoSuchRule,AA00Z,,TRUE,");
       },
       nullptr},
      {"a combination row naming a rule that does not exist",
       [](TableRows* rows) { rows->combinations.push_back("A00,NoSuchRule,A01"); }, nullptr},
      {"a list database enciphered with another key, so its rules lose their lists", nullptr,
       [](const TableFolder& f) {
         f.WriteRaw("Lists.csv.enc", std::string(4096 + 24, '\x5a'));
       }},
  };

  PrepareComplete();
  const std::vector<std::string> baseline = AnswerAll(processor_, requests_);

  for (const FailedLoad& load : loads) {
    SCOPED_TRACE(load.what);
    TableRows rows = complete_rows_;
    if (load.change) load.change(&rows);
    TableFolder broken(rows);
    if (load.damage) load.damage(broken);
    EXPECT_FALSE(processor_.Prepare(broken.path().c_str()));
    for (const std::string& answer : AnswerAll(processor_, requests_)) {
      EXPECT_EQ(answer.rfind(kRefused, 0), 0u) << answer;
    }
    EXPECT_EQ(Schema(processor_), kEmptySchema);

    PrepareComplete();
    EXPECT_EQ(AnswerAll(processor_, requests_), baseline);
  }
}

TEST_F(ReloadTest, DegradedThenFailedThenCompleteInOneRun) {
  // No complete preparation in between: a method bound half way to one store must not be
  // reached through a later failed load either.
  TableRows rows = complete_rows_;
  DropRowsStartingWith(&rows.triggers, "Core4");
  TableFolder degraded(rows);
  EXPECT_FALSE(processor_.Prepare(degraded.path().c_str()));
  AnswerAll(processor_, requests_);
  EXPECT_FALSE(processor_.Prepare((complete_.path() + "missing/").c_str()));
  AnswerAll(processor_, requests_);
  EXPECT_FALSE(processor_.Prepare(degraded.path().c_str()));
  PrepareComplete();
  const std::vector<std::string> after = AnswerAll(processor_, requests_);

  Processor fresh;
  ASSERT_TRUE(fresh.Prepare(complete_.path().c_str()));
  EXPECT_EQ(after, AnswerAll(fresh, requests_));
}

}  // namespace
}  // namespace tessel
