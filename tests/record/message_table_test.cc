#include "record/message_table.h"

#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

// The texts are shown to the host word for word, so each is written out here in full.
TEST(MessageTableTest, EveryNumberHasItsText) {
  const struct {
    int32_t number;
    const char* text;
  } kTexts[] = {
      {kMsgNone, ""},
      {kMsgFreeText, "Backwards compatibility"},
      {kMsgBlank, "is blank"},
      {kMsgInvalid, "is invalid"},
      {kMsgUZ01, "UZ01 - Invalid Primary Diagnosis"},
      {kMsgUZ02, "UZ02 - Poorly Coded Primary Diagnosis"},
      {kMsgNotUnique, "is not unique in the spell"},
      {kMsgTooManyEpisodes, "Spell exceeds 87 episodes"},
      {kMsgRisesTooMuch, "rises by more than expected in the spell"},
      {kMsgFalls, "falls in episodes in the spell"},
      {kMsgInconsistent, "is inconsistent in spell"},
      {kMsgUZ05, "UZ05 - Invalid procedure for Casemix grouping purposes"},
      {kMsgUZ06, "UZ06 - Poorly coded procedure for Casemix grouping purposes"},
      {kMsgUZ14, "UZ14 - Renal (NRD) Error"},
      {kMsgUZ11, "UZ11 - Neonatal Critical Care Error"},
      {kMsgUZ21, "UZ21 - CCAC Inappropriate for NCC"},
      {kMsgUZ13, "UZ13 - ACC grouping error"},
      {kMsgUZ03, "UZ03 - Diagnosis Conflicts with Age"},
      {kMsgUZ04, "UZ04 - Diagnosis Conflicts with Anatomical Site"},
      {kMsgUZ15,
       "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent "
       "total body surface area(TBSA) code"},
  };
  ASSERT_EQ(std::size(kTexts), static_cast<std::size_t>(kMessageCount));
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    EXPECT_EQ(kTexts[i].number, static_cast<int32_t>(i));
    EXPECT_EQ(std::string(MessageText(kTexts[i].number)), kTexts[i].text) << "message " << i;
  }
}

TEST(MessageTableTest, NumbersOutsideTheTableHaveNoText) {
  for (int32_t number : {-1, kMessageCount, 100, INT32_MIN, INT32_MAX}) {
    EXPECT_STREQ(MessageText(number), "") << number;
  }
}

TEST(MessageTableTest, SectionNames) {
  EXPECT_STREQ(SectionName(kSectionEpisode), "episode");
  EXPECT_STREQ(SectionName(kSectionSpell), "spell");
  EXPECT_EQ(static_cast<int>(kSectionEpisode), 0);
  EXPECT_EQ(static_cast<int>(kSectionSpell), 1);
  for (int32_t section : {-1, 2, INT32_MAX}) EXPECT_STREQ(SectionName(section), "") << section;
}

}  // namespace
}  // namespace tessel
