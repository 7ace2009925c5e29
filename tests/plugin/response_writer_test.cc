#include "plugin/response_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/output_buffer.h"
#include "record/message_table.h"

namespace tessel {
namespace {

std::string Write(const GroupingRequest& request, const ParsedRequest& parsed,
                  const ResponseOutputs& outputs) {
  std::vector<char> buffer(1 << 14);
  OutputBuffer out(buffer.data(), buffer.size());
  JsonWriter writer(out);
  writer.StartObject();
  WriteResponseMembers(writer, request, parsed, outputs);
  writer.EndObject();
  out.Finish();
  return buffer.data();
}

// A spell of two episodes with errors of every section on both levels. The spell outputs come
// from the first episode, as when a method points spell_output at it.
class ResponseWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataRecord& spell = request_.spell;
    spell.success = true;
    spell.SetItem("Id", "S");
    spell.SetItem("HRG", "SH");
    spell.AddError(ErrorRecord::FreeText("PLUGIN", "Free \"text\""));
    spell.AddError(ErrorRecord::Make("ADMIMETH", "99", kMsgInvalid, kSectionSpell));
    spell.AddError(ErrorRecord::MakeAt("Diagnosis", "", 0, kMsgBlank, kSectionEpisode));

    request_.episodes.resize(2);
    DataRecord& first = request_.episodes[0];
    first.success = true;
    first.SetItem("Id", "E1");
    first.SetItem("HRG", "EH");
    first.SetItem("Age", "");
    first.List("UnbundledHRG") = {"U1", "U2"};
    first.List("Diagnosis");
    first.AddError(ErrorRecord::Make("SEX", "", kMsgBlank, kSectionSpell));
    first.AddError(ErrorRecord::MakeAt("Procedure", "Z", 2, kMsgInvalid, kSectionEpisode));
    first.AddError(ErrorRecord::Make("Odd", "v", kMsgInvalid, 7));  // no section name: none shown

    DataRecord& second = request_.episodes[1];
    second.SetItem("HRG", "X2");
    second.SetItem("Diagnosis", "A00");  // a list name held as a single item is never written
    second.List("HRG") = {"no"};         // and a single name held as a list neither

    request_.spell_output = &first;
    parsed_.extra_spell_items = {"Id", "Diagnosis"};
    parsed_.extra_episode_items = {"Age", "Renal"};
  }

  static constexpr char kSpellErrors[] =
      R"("Errors":[{"Field":"PLUGIN","Message":"Free \"text\"","Value":"","Index":"","Section":"episode"},)"
      R"({"Field":"ADMIMETH","Message":"is invalid","Value":"99","Index":""},)"
      R"({"Field":"Diagnosis","Message":"is blank","Value":"","Index":"0","Section":"episode"}])";
  static constexpr char kFirstEpisodeStart[] =
      R"({"Id":"E1","Success":true,"Errors":[)"
      R"({"Field":"SEX","Message":"is blank","Value":"","Index":"","Section":"spell"},)"
      R"({"Field":"Procedure","Message":"is invalid","Value":"Z","Index":"2"},)"
      R"({"Field":"Odd","Message":"is invalid","Value":"v","Index":""}])";

  GroupingRequest request_;
  ParsedRequest parsed_;
  const FieldList spell_fields_ = {"HRG", "Age", "Renal", "UnbundledHRG", "HRG"};
  const FieldList episode_fields_ = {"HRG", "Diagnosis"};
};

TEST_F(ResponseWriterTest, GroupedSpellWritesEveryOutputInOrder) {
  ResponseOutputs outputs{true, &spell_fields_, &episode_fields_};
  // "Id" comes from the spell itself; the outputs and the extra names (an extra "Id" too) from
  // the record spell_output points at; duplicates are written again.
  EXPECT_EQ(Write(request_, parsed_, outputs),
            std::string(R"({"Success":true,)") + kSpellErrors +
                R"(,"Id":"S","HRG":"EH","Age":"","UnbundledHRG":["U1","U2"],"HRG":"EH",)"
                R"("Id":"E1","Diagnosis":[],"Episodes":[)" +
                kFirstEpisodeStart + R"(,"HRG":"EH","Diagnosis":[],"Age":""},)" +
                R"({"Success":false,"HRG":"X2"}]})");
}

TEST_F(ResponseWriterTest, OutputsAreWithheldPartByPart) {
  const std::string head = std::string(R"({"Success":true,)") + kSpellErrors;
  const std::string bare_episodes = std::string(R"(,"Episodes":[)") + kFirstEpisodeStart +
                                    R"(},{"Success":false}]})";
  const std::string episode_outputs = std::string(R"(,"Episodes":[)") + kFirstEpisodeStart +
                                      R"(,"HRG":"EH","Diagnosis":[],"Age":""},)" +
                                      R"({"Success":false,"HRG":"X2"}]})";

  // Group returned false: nothing but ids, success flags and errors.
  EXPECT_EQ(Write(request_, parsed_, {false, &spell_fields_, &episode_fields_}),
            head + bare_episodes);
  // No spell output list, or no record to take the spell outputs from: the spell's part
  // (its "Id" included) goes, the episodes keep theirs.
  EXPECT_EQ(Write(request_, parsed_, {true, nullptr, &episode_fields_}), head + episode_outputs);
  request_.spell_output = nullptr;
  EXPECT_EQ(Write(request_, parsed_, {true, &spell_fields_, &episode_fields_}),
            head + episode_outputs);
}

TEST(ResponseWriterEmptyTest, NoEpisodesStillWritesTheArray) {
  GroupingRequest request;
  ParsedRequest parsed;
  FieldList none;
  EXPECT_EQ(Write(request, parsed, {true, &none, &none}), R"({"Success":false,"Episodes":[]})");
}

// Every numbered message is written as its text from the message table, quoted as any text
// is; a number past the table has an empty text.
TEST(ResponseWriterEmptyTest, EachMessageIsWrittenAsItsText) {
  for (int32_t number = 0; number <= kMessageCount; ++number) {
    SCOPED_TRACE(number);
    GroupingRequest request;
    ParsedRequest parsed;
    request.spell.AddError(ErrorRecord::Make("F", "v", number, kSectionSpell));
    std::string quoted;
    {
      std::vector<char> buffer(256);
      OutputBuffer out(buffer.data(), buffer.size());
      JsonWriter writer(out);
      writer.Text(MessageText(number));
      out.Finish();
      quoted = buffer.data();
    }
    const std::string text = number == kMsgFreeText ? std::string(R"("v")") : quoted;
    const std::string value = number == kMsgFreeText ? "" : "v";
    EXPECT_EQ(Write(request, parsed, {false, nullptr, nullptr}),
              R"({"Success":false,"Errors":[{"Field":"F","Message":)" + text +
                  R"(,"Value":")" + value + R"(","Index":""}],"Episodes":[]})");
  }
}

}  // namespace
}  // namespace tessel
