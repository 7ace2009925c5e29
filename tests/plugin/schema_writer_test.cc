#include "plugin/schema_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/output_buffer.h"

namespace tessel {
namespace {

// A method whose name, numbers and lists a test chooses.
class FakeMode : public IModeProcessor {
 public:
  FakeMode(const char* name, int32_t max_episodes, bool hide) : name_(name), max_(max_episodes),
                                                                hide_(hide) {}
  const char* Name() const override { return name_; }
  const char* Description() const override { return "Fake \"mode\""; }
  bool Prepare(const ReferenceData*) override { return true; }
  bool Group(GroupingRequest*) override { return true; }
  const FieldList* OutputSpellFields() const override { return &output_spell; }
  const FieldList* OutputEpisodeFields() const override { return &output_episode; }
  const FieldList* InputSpellFields() const override { return &input_spell; }
  const FieldList* InputEpisodeFields() const override { return &input_episode; }
  int32_t MaxEpisodes() const override { return max_; }
  bool HideSpellOutput() const override { return hide_; }

  FieldList output_spell, output_episode, input_spell, input_episode;

 private:
  const char* name_;
  int32_t max_;
  bool hide_;
};

std::string Schema(const ModeLookup& lookup) {
  std::vector<char> buffer(1 << 14);
  OutputBuffer out(buffer.data(), buffer.size());
  JsonWriter writer(out);
  WriteSchema(writer, lookup);
  out.Finish();
  return buffer.data();
}

TEST(SchemaWriterTest, ModesInTheFixedOrderWithTypesAndAttributesOfTheirOwnName) {
  FakeMode pcc("PCC", -3, false);
  pcc.input_spell = {"Age"};  // the spell's input list never adds anything
  pcc.input_episode = {"Diagnosis", "Renal", "Age"};
  pcc.output_spell = {"Age", "Diagnosis", "Renal"};  // outputs carry no attributes
  FakeMode apc("APC", 87, true);
  std::vector<std::string> asked;
  const std::string schema = Schema([&](std::string_view name) -> const IModeProcessor* {
    asked.emplace_back(name);
    if (name == "PCC") return &pcc;
    if (name == "APC") return &apc;
    return nullptr;
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"}));
  const std::string outputs_of_empty_lists =
      R"("OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"}],)"
      R"("OutputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"}]})";
  EXPECT_EQ(
      schema,
      std::string(R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[)")
          // "APC" has its own hints for the spell's "Id".
          + R"({"Name":"APC","Description":"Fake \"mode\"","MaxEpisodes":87,"HideSpellOutput":true,)"
          + R"("InputSpellFields":[{"Name":"Id","Type":"string","required":"true","persistOnCopy":"true"}],)"
          + R"("InputEpisodeFields":[{"Name":"Id","Type":"string","required":"true"}],)"
          + outputs_of_empty_lists + ","
          // "PCC" has its own hints for "Diagnosis" and the common ones for "Age"; "Renal" is
          // no known data item.
          + R"({"Name":"PCC","Description":"Fake \"mode\"","MaxEpisodes":-3,"HideSpellOutput":false,)"
          + R"("InputSpellFields":[{"Name":"Id","Type":"string","persistOnCopy":"true"}],)"
          + R"("InputEpisodeFields":[{"Name":"Id","Type":"string","required":"true"},)"
          + R"({"Name":"Diagnosis","Type":"stringarray","uppercase":"true"},)"
          + R"({"Name":"Renal","Type":"default"},)"
          + R"({"Name":"Age","Type":"string","required":"true","persistOnCopy":"true","default":"25"}],)"
          + R"("OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},)"
          + R"({"Name":"Age","Type":"string"},{"Name":"Diagnosis","Type":"stringarray"},)"
          + R"({"Name":"Renal","Type":"default"}],)"
          + R"("OutputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"}]})"
          + "]}}");
}

}  // namespace
}  // namespace tessel
