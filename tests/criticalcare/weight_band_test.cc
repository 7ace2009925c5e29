#include "criticalcare/weight_band.h"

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
