#include "record/item_table.h"

#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "record/data_record.h"
#include "record/item_registry.h"
#include "record/request_arena.h"

namespace tessel {
namespace {

template <typename V>
std::map<std::string, std::string> Contents(const ItemTable<V>& table) {
  std::map<std::string, std::string> contents;
  for (const auto& [name, value] : table) contents.emplace(name, std::string_view(value));
  return contents;
}

// Well-known ids are fixed while compiling and agree with the registry at run time.
TEST(ItemRegistryTest, WellKnownNamesHoldTheirIdsAndKinds) {
  EXPECT_EQ(FindItemId("HRG"), item::HRG);
  EXPECT_EQ(ItemName(item::GateTriggerPos), "GateTriggerPos");
  EXPECT_EQ(ItemKind(item::Procedure), FieldKind::kList);
  EXPECT_EQ(ItemKind(item::HRG), FieldKind::kSingle);
  EXPECT_EQ(ItemKind(item::DomCC), FieldKind::kUnknown);
  EXPECT_EQ(FindItemId("hrg"), kNoItemId);  // names are case-sensitive

  const std::size_t before = RegisteredItemCount();
  const ItemId id = RegisterItemName("RegistryTestName");
  EXPECT_EQ(RegisterItemName("RegistryTestName"), id);  // once, whatever the calls
  EXPECT_EQ(FindItemId("RegistryTestName"), id);
  EXPECT_EQ(ItemName(id), "RegistryTestName");
  EXPECT_EQ(RegisteredItemCount(), before + 1);
}

// Registered names, names no one registered (the overflow path) and a name registered while
// a record already held it by its text: each is found, replaced and erased alike, against
// an ordered map as the model, through growth and erases that cut probe runs.
TEST(ItemTableTest, RegisteredAndOverflowNamesBehaveAsOneMap) {
  const char* const registered[] = {"HRG", "Age", "Procedure", "GateTriggerPos", "PBC"};
  ItemTable<std::string> table;
  std::map<std::string, std::string> model;
  std::mt19937 random(21);
  for (int step = 0; step < 20000; ++step) {
    const std::size_t pick = random() % 200;
    const std::string name = pick < 5 ? registered[pick] : "Extra" + std::to_string(pick);
    switch (random() % 4) {
      case 0:
      case 1:
        table[name] = std::to_string(step);
        model[name] = std::to_string(step);
        break;
      case 2: {
        auto [value, inserted] = table.TryEmplace(name, "first");
        EXPECT_EQ(inserted, model.emplace(name, "first").second);
        EXPECT_EQ(*value, model[name]);
        break;
      }
      case 3:
        EXPECT_EQ(table.erase(name), model.erase(name));
        break;
    }
    ASSERT_EQ(table.size(), model.size());
    if (step % 997 == 0) {
      ASSERT_EQ(Contents(table), model) << "at step " << step;
    }
  }
  EXPECT_EQ(Contents(table), model);

  // The record kept "LateName" by its text; once registered, the id finds the same item and
  // adding by id does not make a second one.
  table["LateName"] = "kept";
  const ItemId late = RegisterItemName("LateName");
  ASSERT_NE(table.Find(late), nullptr);
  EXPECT_EQ(*table.Find(late), "kept");
  EXPECT_FALSE(table.TryEmplace(late, "again").second);
  EXPECT_EQ(table.count("LateName"), 1u);
  EXPECT_EQ(table.erase(late), 1u);
  EXPECT_EQ(table.Find("LateName"), nullptr);

  ItemTable<std::string> copy(table);
  EXPECT_EQ(Contents(copy), Contents(table));
  ItemTable<std::string> moved(std::move(copy));
  EXPECT_EQ(Contents(moved), Contents(table));
}

// A table of texts keeps ids and a request's own names apart by their keys: in the arena and on
// the heap, many of both, with references taken first, every entry is found by name (and by id)
// with its own value after the index grew around it.
TEST(ItemTableTest, TextsOfIdsAndOwnNamesStayApartAsTheTableGrows) {
  const ItemId ids[] = {item::HRG, item::Age, item::Diagnosis, item::PBC};
  for (const bool in_arena : {false, true}) {
    RequestArena arena;
    RequestArenaScope scope(in_arena ? &arena : nullptr);
    ItemTable<Text> table;
    std::vector<const Text*> first;
    for (const ItemId id : ids) first.push_back(table.TryEmplace(id, ItemName(id) + "=v").first);
    std::map<std::string, std::string> model;
    for (const ItemId id : ids) model[ItemName(id)] = ItemName(id) + "=v";
    for (int i = 0; i < 300; ++i) {
      const std::string name = "OwnName" + std::to_string(i);
      table.TryEmplace(name, std::string_view(name + "=v"));
      model[name] = name + "=v";
    }
    ASSERT_EQ(table.size(), model.size());
    for (std::size_t i = 0; i < std::size(ids); ++i) {
      EXPECT_EQ(table.Find(ids[i]), first[i]);
      EXPECT_EQ(*first[i], ItemName(ids[i]) + "=v");
    }
    for (const auto& [name, value] : model) {
      ASSERT_NE(table.Find(std::string_view(name)), nullptr) << name;
      EXPECT_EQ(*table.Find(std::string_view(name)), value);
    }
    EXPECT_EQ(Contents(table), model) << (in_arena ? "in the arena" : "on the heap");
  }
}

// A request's own names work through a record exactly as registered ones do, by name or id.
TEST(ItemTableTest, RecordsTakeNamesByIdOrText) {
  DataRecord record;
  record.SetItem(item::HRG, "AA01A");
  EXPECT_EQ(record.ItemText("HRG"), "AA01A");
  record.SetItem("NotAnItemAnywhere", "x");
  EXPECT_EQ(record.ItemText("NotAnItemAnywhere"), "x");
  EXPECT_EQ(record.FindItem("NotAnItemAnywher"), nullptr);
  record.List("AnUnknownList").push_back("A01");
  EXPECT_EQ(*record.FindList("AnUnknownList"), (StringList{"A01"}));
  EXPECT_EQ(record.FindList(item::Diagnosis), nullptr);
  record.List(item::Diagnosis).push_back("B02");
  EXPECT_EQ(record.FindList("Diagnosis")->front(), "B02");
  EXPECT_EQ(Contents(record.items),
            (std::map<std::string, std::string>{{"HRG", "AA01A"}, {"NotAnItemAnywhere", "x"}}));
}

// Entries are torn down through their chain: every one is destroyed once, whether the table is
// in the request arena or on the heap, after some were erased (first, last or between) and
// with texts long enough to live on the heap (a leak or a double free shows under the
// sanitizers), and a table cleared is as good as new.
TEST(ItemTableTest, TearsDownEveryEntryOnceAfterErasesAndClears) {
  const std::string long_text(100, 'x');
  RequestArena arena;
  for (bool in_arena : {false, true}) {
    RequestArenaScope scope(in_arena ? &arena : nullptr);
    for (int erase_at : {0, 5, 9}) {
      ItemTable<std::string> items;
      ItemTable<StringList> lists;
      for (int i = 0; i < 10; ++i) {
        // One name no one registered is long enough that the entry's own copy of it is on
        // the heap too.
        const std::string name = i % 2 ? "Extra" + std::to_string(i) + (i == 3 ? long_text : "")
                                       : std::string(kWellKnownItemNames[i]);
        items[name] = long_text + name;
        lists[name].assign(3, long_text);
      }
      const std::string erased = erase_at % 2 ? "Extra" + std::to_string(erase_at)
                                              : std::string(kWellKnownItemNames[erase_at]);
      EXPECT_EQ(items.erase(erased), 1u);
      EXPECT_EQ(lists.erase(erased), 1u);
      EXPECT_EQ(items.size(), 9u);
      EXPECT_EQ(items.count(erased), 0u);
      if (erase_at == 5) {
        items.clear();
        lists.clear();
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(items.begin(), items.end());
        items[item::HRG] = long_text;
        EXPECT_EQ(Contents(items), (std::map<std::string, std::string>{{"HRG", long_text}}));
      }
    }
  }
}

// A table kept without an index is a map all the same, searched along its chain: names found
// and missed, by id and by text, replaced, erased, and an index made once it holds more than
// it is kept without one for. Each count is filled to it, then copied and iterated.
TEST(ItemTableTest, ATableKeptWithoutAnIndexBehavesAsAnyTable) {
  RequestArena arena;
  RequestArenaScope scope(&arena);
  const ItemId absent = RegisterItemName("UnindexedAbsentName");
  for (std::size_t count : {1, 7, 31, 32, 33, 70}) {
    SCOPED_TRACE(count);
    ItemTable<std::string> table;
    table.KeepUnindexed();
    std::map<std::string, std::string> model;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name =
          i % 3 ? std::string(kWellKnownItemNames[i]) : "Unindexed" + std::to_string(i);
      table[name] = std::to_string(i);
      model[name] = std::to_string(i);
      EXPECT_FALSE(table.TryEmplace(name, "again").second);
      EXPECT_EQ(table.Find("UnindexedMissing"), nullptr);
      EXPECT_EQ(table.Find(absent), nullptr);
      if (i % 4 == 1) {
        EXPECT_EQ(table.erase(name), 1u);
        model.erase(name);
      }
    }
    EXPECT_EQ(table.size(), model.size());
    EXPECT_EQ(Contents(table), model);
    for (const auto& [name, value] : model) EXPECT_EQ(*table.Find(name), value) << name;
    ItemTable<std::string> copy(table);
    EXPECT_EQ(Contents(copy), model);
  }
}

}  // namespace
}  // namespace tessel
