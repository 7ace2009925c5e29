#include "plugin/named_items_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/output_buffer.h"

namespace tessel {
namespace {

// The members `write` puts in an object, as text.
template <typename Write>
std::string Members(Write write) {
  std::vector<char> buffer(1 << 16);
  OutputBuffer out(buffer.data(), buffer.size());
  JsonWriter writer(out);
  writer.StartObject();
  write(writer);
  writer.EndObject();
  out.Finish();
  return buffer.data();
}

// Records that hold some of the names, some under the other kind, and one that holds none.
std::vector<DataRecord> Records() {
  std::vector<DataRecord> records(4);
  records[0].SetItem("HRG", "H1");
  records[0].SetItem("Age", "40");
  records[0].List("UnbundledHRG") = {"U1", "U2"};
  records[1].List("Diagnosis") = {"A00"};
  records[1].SetItem("HRG", "");
  records[2].SetItem("Diagnosis", "A00");  // a list name held as a single item: never written
  records[2].List("HRG") = {"no"};         // and a single name held as a list neither
  return records;
}

// Long lists take the writer's own path; every case must give, record after record, exactly
// what walking the list gives.
TEST(NamedItemsWriterTest, WritesWhatWalkingTheListWrites) {
  auto repeat = [](StringList names, int times) {
    StringList out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), names);
    return out;
  };
  StringList unknown_then_known = repeat({"Nothing", "Renal"}, 30);
  unknown_then_known.push_back("HRG");
  const std::vector<StringList> lists = {
      {},
      {"HRG", "Age"},
      repeat({"HRG"}, 40),
      repeat({"Age", "Nothing", "HRG", "UnbundledHRG", "Diagnosis", "Age"}, 5),
      unknown_then_known,
      repeat({"Diagnosis", "HRG", "Id", "Age", "UnbundledHRG", "x", "", "HRG"}, 9),
  };
  const std::vector<DataRecord> records = Records();
  for (const StringList& names : lists) {
    NamedItemsWriter items(names);
    for (std::size_t r = 0; r < records.size(); ++r) {
      EXPECT_EQ(Members([&](JsonWriter& w) { items.Write(w, records[r]); }),
                Members([&](JsonWriter& w) { WriteNamedItems(w, records[r], names); }))
          << names.size() << " names, record " << r;
    }
  }
}

TEST(NamedItemsWriterTest, ListOrderAndRepeatsKept) {
  StringList names;
  for (int i = 0; i < 10; ++i) names.push_back("Nothing" + std::to_string(i));
  for (const char* name : {"UnbundledHRG", "HRG", "Age", "HRG", "Diagnosis", "Age"}) {
    names.push_back(name);
  }
  for (int i = 0; i < 10; ++i) names.push_back("HRG");
  NamedItemsWriter items(names);
  const std::vector<DataRecord> records = Records();
  EXPECT_EQ(Members([&](JsonWriter& w) { items.Write(w, records[0]); }),
            R"({"UnbundledHRG":["U1","U2"],"HRG":"H1","Age":"40","HRG":"H1","Age":"40",)"
            R"("HRG":"H1","HRG":"H1","HRG":"H1","HRG":"H1","HRG":"H1","HRG":"H1","HRG":"H1",)"
            R"("HRG":"H1","HRG":"H1","HRG":"H1"})");
  EXPECT_EQ(Members([&](JsonWriter& w) { items.Write(w, records[3]); }), "{}");
}

}  // namespace
}  // namespace tessel
