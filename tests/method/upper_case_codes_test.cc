#include "method/upper_case_codes.h"

#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

using namespace std::string_literals;

// Letters are raised wherever they stand in codes of every length, and nothing else moves: not
// the neighbours of 'a' and 'z', nor bytes of 0x80 and above whose low seven bits spell a
// letter.
TEST(UpperCaseCodesTest, RaisesAsciiLettersOnlyWhereverTheyStand) {
  const struct {
    std::string code;
    std::string raised;
  } kCases[] = {
      {"", ""},
      {"a", "A"},
      {"a1", "A1"},
      {"A0z", "A0Z"},
      {"a000", "A000"},
      {"A00z", "A00Z"},
      {"A0b0", "A0B0"},
      {"A0000", "A0000"},
      {"A00m0", "A00M0"},
      {"A00000z", "A00000Z"},
      {"A00q0000", "A00Q0000"},
      {"abcdefghi", "ABCDEFGHI"},
      {"r12345678z", "R12345678Z"},
      {"`{@[`{@[", "`{@[`{@["},
      {"\xE1\xFA\xC1\xEDZZ"s, "\xE1\xFA\xC1\xEDZZ"s},
      {"\xE1x\xFA\xC1"s, "\xE1X\xFA\xC1"s},
      {"Z9\0a"s, "Z9\0A"s},
  };
  StringList codes;
  for (const auto& c : kCases) codes.push_back(c.code);
  UpperCaseCodes(codes);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(codes[i], kCases[i].raised) << '"' << kCases[i].code << '"';
  }
}

}  // namespace
}  // namespace tessel
