// A unit's rows survive the trip to a worker as they were, whatever bytes their cells hold, and
// bytes that are not a whole unit are refused rather than read past.
#include "tabular/unit_codec.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessel::tabular {
namespace {

SpellUnit Unit(std::string spell_id, std::vector<UnitRow> rows, std::vector<std::string> ids,
               std::vector<std::size_t> episode_rows) {
  SpellUnit unit;
  unit.spell_id = std::move(spell_id);
  unit.request = "{\"not\":\"sent\"}";
  unit.rows = std::move(rows);
  unit.episode_ids = std::move(ids);
  unit.episode_rows = std::move(episode_rows);
  return unit;
}

bool Same(const SpellUnit& a, const SpellUnit& b) {
  if (a.spell_id != b.spell_id || a.episode_ids != b.episode_ids ||
      a.episode_rows != b.episode_rows || a.rows.size() != b.rows.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    const UnitRow& x = a.rows[i];
    const UnitRow& y = b.rows[i];
    if (x.input != y.input || x.line != y.line || x.prefix != y.prefix || x.error != y.error ||
        x.episode != y.episode) {
      return false;
    }
  }
  return true;
}

const std::vector<SpellUnit>& Units() {
  static const std::vector<SpellUnit> units = {
      // Rows that were not grouped only: no request, no episodes.
      Unit("", {{0, 7, ",,", "the row has 3 fields, the header 2", -1}}, {}, {}),
      // Episodes in another order than their rows, a row not grouped between them, cells with
      // line feeds, quotes, the delimiter, a NUL and bytes that are not UTF-8.
      Unit("K\x01", {{1, 2, "\"a\nb\",", "", 1},
                     {1, 4, std::string("x\0y,", 4), "blank key", -1},
                     {1, 5, "\xE9\xFF,", "", 0}},
           {"2", "1"}, {2, 0}),
      // A line beyond 32 bits, a long prefix.
      Unit("S", {{3, int64_t{1} << 40, std::string(70000, 'p'), "", 0}}, {"1"}, {0}),
  };
  return units;
}

TEST(UnitCodecTest, UnitsComeBackAsTheyWere) {
  SpellUnit decoded;  // reused across units, as a worker does
  for (const SpellUnit& unit : Units()) {
    std::string bytes;
    EncodeUnitRows(unit, &bytes);
    decoded.request = "kept";
    ASSERT_TRUE(DecodeUnitRows(bytes, &decoded)) << unit.spell_id;
    EXPECT_TRUE(Same(decoded, unit)) << unit.spell_id;
    EXPECT_EQ(decoded.request, "kept");
  }
}

TEST(UnitCodecTest, BytesThatAreNotAWholeUnitAreRefused) {
  for (const SpellUnit& unit : Units()) {
    std::string bytes;
    EncodeUnitRows(unit, &bytes);
    SpellUnit decoded;
    for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 64) {
      EXPECT_FALSE(DecodeUnitRows(bytes.substr(0, cut), &decoded)) << cut;
    }
    EXPECT_FALSE(DecodeUnitRows(bytes + "x", &decoded));
    // A count far beyond what the bytes hold.
    std::string huge = bytes;
    huge[sizeof(uint32_t) + unit.spell_id.size() + 3] = '\x7F';
    EXPECT_FALSE(DecodeUnitRows(huge, &decoded));
  }
  // An episode's row that names no episode, and an episode whose row is not there.
  SpellUnit bad = Unit("S", {{0, 1, ",", "", 3}}, {"1"}, {0});
  std::string bytes;
  EncodeUnitRows(bad, &bytes);
  SpellUnit decoded;
  EXPECT_FALSE(DecodeUnitRows(bytes, &decoded));
  bad = Unit("S", {{0, 1, ",", "", 0}}, {"1"}, {4});
  bytes.clear();
  EncodeUnitRows(bad, &bytes);
  EXPECT_FALSE(DecodeUnitRows(bytes, &decoded));
}

}  // namespace
}  // namespace tessel::tabular
