#include "record/record_map.h"

#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessel {
namespace {

std::map<std::string, std::string> Contents(const RecordMap<std::string>& map) {
  std::map<std::string, std::string> contents;
  for (const auto& [name, value] : map) contents.emplace(name, value);
  return contents;
}

// Many inserts, overwrites and erases against an ordered map as the model. Names share a
// few hash slots' worth of space, so runs of probes form, wrap round the end of the index and
// are cut by erases: every entry must stay findable and iteration must see each one once.
TEST(RecordMapTest, BehavesAsAMapThroughInsertsErasesAndGrowth) {
  RecordMap<std::string> map;
  std::map<std::string, std::string> model;
  std::mt19937 random(18);
  for (int step = 0; step < 20000; ++step) {
    std::string name = "N" + std::to_string(random() % 300);
    switch (random() % 4) {
      case 0:
      case 1:
        map[name] = std::to_string(step);
        model[name] = std::to_string(step);
        break;
      case 2: {
        auto [it, inserted] = map.try_emplace(std::string(name), "first");
        EXPECT_EQ(inserted, model.emplace(name, "first").second);
        EXPECT_EQ(it->second, model[name]);
        break;
      }
      case 3:
        EXPECT_EQ(map.erase(name), model.erase(name));
        break;
    }
    ASSERT_EQ(map.size(), model.size());
    if (step % 997 == 0) {
      ASSERT_EQ(Contents(map), model) << "at step " << step;
    }
  }
  EXPECT_EQ(Contents(map), model);
  for (const auto& [name, value] : model) {
    auto it = map.find(name);
    ASSERT_NE(it, map.end()) << name;
    EXPECT_EQ(it->second, value);
  }
  EXPECT_EQ(map.find("absent"), map.end());
  EXPECT_EQ(map.count("absent"), 0u);
}

// Grouping steps hold references to items while adding others: growth moves the index, never
// the entries.
TEST(RecordMapTest, ReferencesSurviveGrowth) {
  RecordMap<std::vector<std::string>> lists;
  std::vector<std::string>& first = lists["Diagnosis"];
  first.push_back("I219");
  for (int i = 0; i < 500; ++i) lists["List" + std::to_string(i)].push_back("x");
  first.push_back("J189");
  EXPECT_EQ(&lists.find("Diagnosis")->second, &first);
  EXPECT_EQ(lists.find("Diagnosis")->second, (std::vector<std::string>{"I219", "J189"}));
}

// Copies are deep and independent; a move leaves the source empty and usable.
TEST(RecordMapTest, CopiesAndMoves) {
  RecordMap<std::string> map;
  map["HRG"] = "EB10A";
  map["Age"] = "45";
  RecordMap<std::string> copy(map);
  copy["HRG"] = "changed";
  EXPECT_EQ(map.find("HRG")->second, "EB10A");

  RecordMap<std::string> assigned;
  assigned["Old"] = "gone";
  assigned = map;
  EXPECT_EQ(Contents(assigned), Contents(map));

  RecordMap<std::string> moved(std::move(copy));
  EXPECT_EQ(moved.find("HRG")->second, "changed");
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  copy["New"] = "1";
  EXPECT_EQ(copy.size(), 1u);

  moved = std::move(copy);
  EXPECT_EQ(Contents(moved), (std::map<std::string, std::string>{{"New", "1"}}));
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.begin(), moved.end());
}

}  // namespace
}  // namespace tessel
