// A spell of far more episodes than any hospital records keeps its episodes in a leaner form
// past some hundreds of them. That must not change a byte: episodes past that point answer
// exactly as the same episodes before it.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "plugin/processor.h"
#include "support/test_paths.h"

namespace tessel {
namespace {

// Three episodes that differ in what they hold and in what grouping adds to them (errors,
// unbundled codes, a combination of procedures).
const char* const kEpisodeBodies[] = {
    R"("PROCODET":"R81X","Age":"11","SEX":"1","CLASSPAT":"1","ADMISORC":"39","ADMIMETH":"2D",)"
    R"("DISDEST":"19","DISMETH":"1","EpiDur":"0","MAINSPEF":"812","NEOCARE":"8",)"
    R"("TRETSPEF":"812","Diagnosis":["Z515","I10X"],"Procedure":[],"CRITICALCAREDAYS":"0",)"
    R"("REHABILITATIONDAYS":"0","SPCDAYS":"0")",
    R"("PROCODET":"R81X","Age":"67","SEX":"2","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11",)"
    R"("DISDEST":"79","DISMETH":"2","EpiDur":"12","MAINSPEF":"302","NEOCARE":"8",)"
    R"("TRETSPEF":"302","Diagnosis":["J449","E119","I10X"],"Procedure":["W371","Z942","X999"],)"
    R"("CRITICALCAREDAYS":"2","REHABILITATIONDAYS":"0","SPCDAYS":"0")",
    R"("PROCODET":"R93X","Age":"42","SEX":"1","CLASSPAT":"2","ADMISORC":"65","ADMIMETH":"82",)"
    R"("DISDEST":"84","DISMETH":"4","EpiDur":"0","MAINSPEF":"502","NEOCARE":"8",)"
    R"("TRETSPEF":"502","Diagnosis":["K358","J189","I214","J969","T222","I219","I214"],)"
    R"("Procedure":["Y534","","X403"],"CRITICALCAREDAYS":"0","REHABILITATIONDAYS":"0",)"
    R"("SPCDAYS":"0","UnknownItem":"kept")",
};

std::string LongSpell(std::size_t episodes) {
  std::string text = R"({"Group":"APC","Spell":{"Id":"LONG","Episodes":[)";
  for (std::size_t e = 0; e < episodes; ++e) {
    if (e) text += ",";
    text += std::string(R"({"Id":"7",)") + kEpisodeBodies[e % std::size(kEpisodeBodies)] + "}";
  }
  return text + "]}}";
}

TEST(LongSpellTest, EpisodesFarIntoALongSpellAnswerAsTheOnesBefore) {
  Processor processor;
  ASSERT_TRUE(processor.Prepare(testing::SampleDataDir().c_str()));
  constexpr std::size_t kEpisodes = 600;
  const std::string request = LongSpell(kEpisodes);
  std::vector<char> buffer(1 << 22);
  const int32_t count = processor.Process(0, request.c_str(), buffer.data(), buffer.size());
  ASSERT_GT(count, 0);
  ASSERT_LT(static_cast<std::size_t>(count), buffer.size());
  rapidjson::Document answer;
  answer.Parse(buffer.data());
  ASSERT_FALSE(answer.HasParseError());
  const rapidjson::Value& episodes = answer["Episodes"];
  ASSERT_EQ(episodes.Size(), kEpisodes);
  // The spell's first episodes can represent it; those after them stand for every other.
  constexpr std::size_t kShift = 3 * 150;
  for (std::size_t e = kShift + 6; e < kEpisodes; ++e) {
    EXPECT_TRUE(episodes[static_cast<rapidjson::SizeType>(e)] ==
                episodes[static_cast<rapidjson::SizeType>(e - kShift)])
        << "episode " << e;
  }
}

}  // namespace
}  // namespace tessel
