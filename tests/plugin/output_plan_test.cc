#include "plugin/output_plan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/output_buffer.h"

namespace tessel {
namespace {

std::string WriteByPlan(const OutputPlan& plan, const DataRecord& record) {
  std::vector<char> buffer(1 << 12);
  OutputBuffer out(buffer.data(), buffer.size());
  JsonWriter writer(out);
  writer.StartObject();
  writer.Key("Id");
  writer.String("1");
  plan.Write(writer, record);
  writer.EndObject();
  out.Finish();
  return buffer.data();
}

// A plan writes what its names hold, in list order and as often as listed; absent items, and
// names that are no data item or list their kind the other way, write nothing.
TEST(OutputPlanTest, WritesTheListedItemsByKind) {
  DataRecord record;
  record.SetItem("HRG", "EB10A");
  record.SetItem("Loopback1", "");
  record.SetItem("Diagnosis", "held as one text");  // a list name: read from the lists only
  record.List("UnbundledHRG") = {"XD01Z", "a \"quoted\" \\ code"};
  record.List("HRG") = {"listed under a single name"};
  record.SetItem("NotAnItem", "x");
  struct Case {
    std::vector<std::string> names;
    std::string expected;
  };
  const Case cases[] = {
      {{}, R"({"Id":"1"})"},
      {{"HRG", "UnbundledHRG"},
       R"({"Id":"1","HRG":"EB10A","UnbundledHRG":["XD01Z","a \"quoted\" \\ code"]})"},
      {{"UnbundledHRG", "HRG", "HRG"},
       R"({"Id":"1","UnbundledHRG":["XD01Z","a \"quoted\" \\ code"],"HRG":"EB10A","HRG":"EB10A"})"},
      {{"Loopback1", "Loopback2", "Diagnosis", "NotAnItem"}, R"({"Id":"1","Loopback1":""})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteByPlan(OutputPlan(c.names), record), c.expected) << c.expected;
  }
}

}  // namespace
}  // namespace tessel
