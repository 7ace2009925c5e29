// The whole road of a request through the processor, with the renal method on small tables.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/processor.h"
#include "support/table_fixture.h"

namespace tessel {
namespace {

using testing::TableFolder;
using testing::TableRows;

TableRows RenalRows() {
  TableRows rows;
  rows.validation_lists = {"Age,45", "RenalMod,HD", "RenalSite,HOSP", "RenalBBV,POS",
                           "RenalBBV,NEG"};
  rows.lists = {"Approach,Y761,1", "Site,Z942,1"};
  rows.rules = {testing::kTrueRuleRow};
  rows.triggers = {"Renal,RenalMod,HD,TRUE,LD01A,,TRUE,"};
  return rows;
}

std::string Answer(Processor& processor, const std::string& request) {
  std::vector<char> buffer(1 << 16);
  processor.Process(0, request.c_str(), buffer.data(), buffer.size());
  return buffer.data();
}

std::string Schema(Processor& processor) {
  std::vector<char> buffer(1 << 18);
  processor.GetSchema(buffer.data(), buffer.size());
  return buffer.data();
}

const char kRenalRequest[] =
    R"({"Group":"NRD","ExtraEpisodeItems":["RenalBBV"],"Spell":{"Id":"S1","Episodes":[{"Id":"E1","RenalMod":"HD","RenalSite":"HOSP","Age":"45"}]}})";

TEST(RenalAnswerTest, GroupsTheWorkedRenalRequest) {
  TableFolder folder(RenalRows());
  Processor processor;
  processor.Prepare(folder.path().c_str());  // other methods lack their tables: degraded
  EXPECT_EQ(Answer(processor, kRenalRequest),
            R"({"Success":true,"Id":"S1","Episodes":[{"Id":"E1","Success":true,"HRG":"LD01A","RenalBBV":["","",""]}]})");
}

TEST(RenalAnswerTest, RefusalAfterAFailedLoadLiftsWithAGoodOne) {
  TableFolder folder(RenalRows());
  Processor processor;
  processor.Prepare(folder.path().c_str());
  EXPECT_FALSE(processor.Prepare("/nonexistent/"));
  EXPECT_NE(Answer(processor, kRenalRequest).find("Unknown grouping method"), std::string::npos);
  EXPECT_NE(Schema(processor).find(R"("Modes":[])"), std::string::npos);
  processor.Prepare(folder.path().c_str());
  EXPECT_NE(Answer(processor, kRenalRequest).find(R"("HRG":"LD01A")"), std::string::npos);
}

TEST(RenalAnswerTest, SchemaListsEveryMethodOnceInItsFixedOrder) {
  TableFolder folder(RenalRows());
  Processor processor;
  processor.Prepare(folder.path().c_str());
  processor.Prepare(folder.path().c_str());
  std::string schema = Schema(processor);
  std::vector<std::string> names;
  const std::string mode_start = R"({"Name":")";
  for (std::size_t at = schema.find(mode_start); at != std::string::npos;
       at = schema.find(mode_start, at + 1)) {
    const std::size_t start = at + mode_start.size();
    const std::size_t end = schema.find('"', start);
    if (schema.compare(end, 15, R"(","Description")") == 0) {
      names.push_back(schema.substr(start, end - start));
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"}));
  const std::string renal_mode =
      R"x({"Name":"NRD","Description":"National Renal Dataset (NRD)","MaxEpisodes":1,)x"
      R"("HideSpellOutput":true,"InputSpellFields":[{"Name":"Id","Type":"string","persistOnCopy":"true"}],)"
      R"("InputEpisodeFields":[{"Name":"Id","Type":"string","required":"true"},)"
      R"({"Name":"RenalMod","Type":"string","required":"true"},)"
      R"({"Name":"RenalSite","Type":"string","required":"true"},{"Name":"RenalAccess","Type":"string"},)"
      R"({"Name":"HBV","Type":"string","default":"UNK"},{"Name":"HCV","Type":"string","default":"UNK"},)"
      R"({"Name":"HIV","Type":"string","default":"UNK"},{"Name":"Age","Type":"string","required":"true"}],)"
      R"("OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"}],)"
      R"("OutputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},)"
      R"({"Name":"HRG","Type":"string"}]})";
  EXPECT_NE(schema.find(renal_mode + "]}}"), std::string::npos) << schema;
}

TEST(RenalAnswerTest, AMethodThatCannotGroupWithholdsEveryOutput) {
  TableFolder folder(TableRows{});  // loads, but the renal method finds no trigger table
  Processor processor;
  EXPECT_FALSE(processor.Prepare(folder.path().c_str()));
  EXPECT_EQ(Answer(processor, kRenalRequest),
            R"({"Success":false,"Errors":[)"
            R"({"Field":"PLUGIN","Message":"Renal Processor has not been initalised","Value":"","Index":"","Section":"episode"},)"
            R"({"Field":"PLUGIN","Message":"Internal grouping processor error","Value":"","Index":"","Section":"episode"}],)"
            R"("Episodes":[{"Id":"E1","Success":false}]})");
}

// Each method's object in the schema from its name up to its episode fields: a name of capital
// letters followed by its description marks a method (field names are not all capitals).
std::vector<std::string> MethodHeads(const std::string& schema) {
  const std::string start = R"({"Name":")";
  const std::string description = R"(","Description")";
  const std::string stop = R"(],"InputEpisodeFields")";
  std::vector<std::string> heads;
  std::size_t at = schema.find(start);
  while (at != std::string::npos) {
    std::size_t name_end = at + start.size();
    while (name_end < schema.size() && schema[name_end] >= 'A' && schema[name_end] <= 'Z') {
      ++name_end;
    }
    const std::size_t end = schema.find(stop, name_end);
    const bool is_method = name_end > at + start.size() &&
                           schema.compare(name_end, description.size(), description) == 0;
    if (is_method && end == std::string::npos) break;
    if (!is_method) {
      at = schema.find(start, at + 1);
      continue;
    }
    heads.push_back(schema.substr(at, end + stop.size() - at));
    at = schema.find(start, end + stop.size());
  }
  return heads;
}

TEST(RenalAnswerTest, SchemaHeadsOfEveryMethod) {
  TableFolder folder(RenalRows());
  Processor processor;
  processor.Prepare(folder.path().c_str());
  const std::string schema = Schema(processor);
  const std::vector<std::string> heads = MethodHeads(schema);
  auto expected = [](const char* name, const char* description, const char* max,
                     const char* hide, const char* id_hints) {
    return std::string(R"({"Name":")") + name + R"(","Description":")" + description +
           R"(","MaxEpisodes":)" + max + R"(,"HideSpellOutput":)" + hide +
           R"(,"InputSpellFields":[{"Name":"Id","Type":"string",)" + id_hints +
           R"(}],"InputEpisodeFields")";
  };
  const char* copy = R"("persistOnCopy":"true")";
  EXPECT_EQ(heads,
            (std::vector<std::string>{
                expected("APC", "Admitted Patient Care (APC)", "87", "false",
                         R"("required":"true","persistOnCopy":"true")"),
                expected("NAC", "Non-Admitted Consultations (NAC)", "1", "true", copy),
                expected("EM", "Emergency Medicine (EM)", "1", "true", copy),
                expected("ACC", "Adult Critical Care (ACC)", "1", "true", copy),
                expected("NCC", "Neonatal Critical Care (NCC)", "250", "true", copy),
                expected("PCC", "Paediatric Critical Care (PCC)", "87", "true", copy),
                expected("NRD", "National Renal Dataset (NRD)", "1", "true", copy),
            }));
}

}  // namespace
}  // namespace tessel
