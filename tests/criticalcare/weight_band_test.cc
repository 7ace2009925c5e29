#include "criticalcare/weight_band.h"

#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(WeightBandTest, BandsReadableWeightsAndKeepsEveryOtherText) {
  const struct {
    const char* weight;
    const char* band;
  } kCases[] = {
      {"2.000", "0001_2000"}, {"2", "0001_2000"},     {"0.001", "0001_2000"},
      {"1.", "0001_2000"},    {".5", "0001_2000"},    {"1.5", "0001_2000"},
      {"2.001", "2001_9999"}, {"9.999", "2001_9999"}, {"003.500", "2001_9999"},
      {"10.0", "10.0"},       {"10", "10"},           {"0", "0"},
      {"0.000", "0.000"},     {"1.2345", "1.2345"},   {"1234", "1234"},
      {"", ""},               {".", "."},             {"1.2.3", "1.2.3"},
      {"-1", "-1"},           {" 1", " 1"},           {"1e0", "1e0"},
      {"1,5", "1,5"},         {"999.999", "999.999"},
  };
  for (const auto& c : kCases) EXPECT_EQ(WeightBand(c.weight), c.band) << c.weight;
}

// Every shape of weight text, near each band limit and far from it, bands as its
// single-precision value read by the standard conversion says.
TEST(WeightBandTest, BandsAsTheSinglePrecisionValue) {
  const char* const kWholes[] = {"", "0", "00", "000", "1", "01", "2", "002", "3", "9",
                                 "09", "10", "010", "11", "99", "100", "999"};
  const char* const kFractions[] = {"",     ".",    ".0",   ".00", ".000", ".001", ".01",
                                    ".1",   ".5",   ".9",   ".99", ".999", ".998", ".002",
                                    ".010", ".100", ".500", ".05"};
  for (const char* whole : kWholes) {
    for (const char* fraction : kFractions) {
      const std::string text = std::string(whole) + fraction;
      ASSERT_TRUE(IsWeightText(text)) << text;
      std::string expected = text;
      float weight = 0.0f;
      if (ReadWeight(text, &weight)) {
        if (weight > 0.0f && weight <= 2.0f) expected = "0001_2000";
        if (weight > 2.0f && weight < 10.0f) expected = "2001_9999";
      }
      EXPECT_EQ(WeightBand(text), expected) << text;
    }
  }
}

TEST(WeightBandTest, CharacterCheck) {
  EXPECT_TRUE(IsWeightText(""));
  EXPECT_TRUE(IsWeightText("."));
  EXPECT_TRUE(IsWeightText("123.456"));
  EXPECT_FALSE(IsWeightText("1234"));
  EXPECT_FALSE(IsWeightText("1.2345"));
  EXPECT_FALSE(IsWeightText("1..2"));
  EXPECT_FALSE(IsWeightText("+1"));
}

TEST(WeightBandTest, ReadsAsTheStandardConversionDoes) {
  float weight = -1.0f;
  EXPECT_FALSE(ReadWeight("", &weight));
  EXPECT_FALSE(ReadWeight(".", &weight));
  EXPECT_FALSE(ReadWeight("1e99", &weight));  // out of the single-precision range
  EXPECT_EQ(weight, -1.0f);
  ASSERT_TRUE(ReadWeight("2.001", &weight));
  EXPECT_EQ(weight, 2.001f);
  ASSERT_TRUE(ReadWeight(" 1.5kg", &weight));  // leading blanks and trailing text pass
  EXPECT_EQ(weight, 1.5f);
}

}  // namespace
}  // namespace tessel
