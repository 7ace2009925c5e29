// The trace recorder on a request built by hand: each change is credited to the innermost step
// open when it happened, in name order within one boundary, with its value before and after
// (null for absent), items before lists; errors carry the step that raised them; an item taken
// away shows as a change to null.
#include "plugin/trace_recorder.h"

#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(TraceRecorderTest, CreditsEachChangeToTheStepThatMadeIt) {
  GroupingRequest request;
  request.spell.SetItem("Id", "S1");
  request.episodes.resize(1);
  DataRecord& episode = request.episodes[0];
  episode.SetItem("Id", "1");
  episode.SetItem("Age", "45");
  episode.List("Procedure") = {"W371", "Z942"};

  TraceRecorder recorder;
  recorder.Attach(request, "APC");
  {
    TracedStep outer(episode, "Outer");
    episode.SetItem("Zeta", "z");
    episode.SetItem("Age", "46");  // both told at the next boundary, in name order
    {
      TracedStep inner(episode, "Inner");
      episode.List("Procedure").Set(1, std::string_view());
      episode.items.erase(std::string("Age"));
      episode.AddError(ErrorRecord::FreeText("Procedure", "blanked"));
      episode.trace->Note("Chosen", {TraceFact::Row("Row", "T.csv.enc", 7),
                                     TraceFact::Text("HRG", "HN12A")});
      inner.Done(false);
    }
    episode.success = true;
  }
  const std::string trace = recorder.Finish();
  EXPECT_EQ(trace,
            R"({"Group":"APC","Records":[{"Record":"Spell","Id":"S1"},)"
            R"({"Record":"Episode 1","Id":"1"}],)"
            R"("Steps":[{"Step":"Outer","Record":"Episode 1","Events":[)"
            R"({"Event":"Set","Record":"Episode 1","Item":"Age","Old":"45","New":"46"},)"
            R"({"Event":"Set","Record":"Episode 1","Item":"Zeta","Old":null,"New":"z"},)"
            R"({"Step":"Inner","Record":"Episode 1","Events":[)"
            R"({"Event":"Set","Record":"Episode 1","Item":"Age","Old":"46","New":null},)"
            R"({"Event":"Set","Record":"Episode 1","List":"Procedure","Old":["W371","Z942"],)"
            R"("New":["W371",""]},)"
            R"({"Event":"Error","Record":"Episode 1","RaisedBy":"Inner","Field":"Procedure",)"
            R"("Message":"blanked","Value":"","Index":""},)"
            R"({"Event":"Chosen","Row":{"File":"T.csv.enc","Row":7},"HRG":"HN12A"}],)"
            R"("Result":false},)"
            R"({"Event":"Success","Record":"Episode 1","Old":false,"New":true}]}]})");
}

// A step may take an item for change, run an inner step, and only then write it: the change is
// still seen, and credited to the step that wrote it, though the record was last touched before
// the inner step began. A record no step touches is not looked at, yet its errors still show.
TEST(TraceRecorderTest, SeesWritesThroughAnItemTakenBeforeAnInnerStep) {
  GroupingRequest request;
  request.spell.SetItem("Id", "S1");
  request.episodes.resize(2);
  request.episodes[0].SetItem("Id", "1");
  request.episodes[1].SetItem("Id", "2");
  DataRecord& first = request.episodes[0];
  DataRecord& second = request.episodes[1];

  TraceRecorder recorder;
  recorder.Attach(request, "APC");
  {
    TracedStep outer(first, "Outer");
    first.Item("HRG");
    { TracedStep inner(first, "Inner"); }
    first.SetItem("HRG", "AA01A");
    second.AddError(ErrorRecord::FreeText("Age", "late"));
    first.trace->Note("Chosen", {});
  }
  EXPECT_EQ(recorder.Finish(),
            R"({"Group":"APC","Records":[{"Record":"Spell","Id":"S1"},)"
            R"({"Record":"Episode 1","Id":"1"},{"Record":"Episode 2","Id":"2"}],)"
            R"("Steps":[{"Step":"Outer","Record":"Episode 1","Events":[)"
            R"({"Event":"Set","Record":"Episode 1","Item":"HRG","Old":null,"New":""},)"
            R"({"Step":"Inner","Record":"Episode 1","Events":[]},)"
            R"({"Event":"Set","Record":"Episode 1","Item":"HRG","Old":"","New":"AA01A"},)"
            R"({"Event":"Error","Record":"Episode 2","RaisedBy":"Outer","Field":"Age",)"
            R"("Message":"late","Value":"","Index":""},)"
            R"({"Event":"Chosen"}]}]})");
}

// Errors taken away through MutableErrors are seen on a record nothing else touched.
TEST(TraceRecorderTest, SeesErrorsWithdrawnFromAnUntouchedRecord) {
  GroupingRequest request;
  request.spell.SetItem("Id", "S1");
  request.episodes.resize(1);
  DataRecord& episode = request.episodes[0];
  episode.SetItem("Id", "1");
  episode.AddError(ErrorRecord::FreeText("Age", "early"));

  TraceRecorder recorder;
  recorder.Attach(request, "APC");
  {
    TracedStep step(request.spell, "Withdraw");
    episode.MutableErrors().clear();
  }
  EXPECT_EQ(recorder.Finish(),
            R"({"Group":"APC","Records":[{"Record":"Spell","Id":"S1"},)"
            R"({"Record":"Episode 1","Id":"1"}],)"
            R"("Steps":[{"Step":"Withdraw","Record":"Spell","Events":[)"
            R"({"Event":"ErrorWithdrawn","Record":"Episode 1","RaisedBy":"Withdraw",)"
            R"("Field":"Age","Message":"early","Value":"","Index":""}]}]})");
}

}  // namespace
}  // namespace tessel
