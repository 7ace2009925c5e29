// The tabular layer from the header to the tables, on a small schema written here so that each
// case shows the fields it needs: which columns feed which fields, the mapping errors, how rows
// become spells and requests, and what the tables say for an answer.
#include "tabular/tabular_grouping.h"

#include "tabular/unit_codec.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessel::tabular {
namespace {

// A method "T" of up to five episodes: Age and a list Diagnosis are required, SEX and a list
// Procedure are not; it reports a spell HRG with an unbundled list, and per episode an HRG.
// "O" is the same with one episode.
const std::string kSchema = R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},
"SpellEpisode":{"Modes":[
{"Name":"T","MaxEpisodes":5,"HideSpellOutput":false,
 "InputEpisodeFields":[{"Name":"Id","Type":"string","required":"true"},
   {"Name":"Age","Type":"string","required":"true"},{"Name":"SEX","Type":"string"},
   {"Name":"EpiDur","Type":"string"},
   {"Name":"Diagnosis","Type":"stringarray","required":"true"},
   {"Name":"Procedure","Type":"stringarray"}],
 "OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},
   {"Name":"HRG","Type":"string"},{"Name":"UnbundledHRG","Type":"stringarray"}],
 "OutputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},
   {"Name":"HRG","Type":"string"},{"Name":"SSC","Type":"stringarray"}]},
{"Name":"O","MaxEpisodes":1,"HideSpellOutput":true,
 "InputEpisodeFields":[{"Name":"Id","Type":"string","required":"true"},
   {"Name":"Age","Type":"string","required":"true"}],
 "OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"}],
 "OutputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},
   {"Name":"HRG","Type":"string"}]}]}})";

std::unique_ptr<TabularGrouping> Make(TabularOptions options, std::string* error) {
  return TabularGrouping::Create(kSchema, std::move(options), ',', {"a.csv", "b.csv"}, error);
}

CsvRecord Header(const std::string& line) {
  CsvReader reader(line, ',');
  CsvRecord record;
  reader.Next(&record);
  // The fields point into the reader's storage, which goes with it: keep copies.
  static std::vector<std::string> kept;
  kept.assign(record.fields.begin(), record.fields.end());
  record.fields.assign(kept.begin(), kept.end());
  record.plain = false;
  return record;
}

// Starts input `input` with the header of `csv` and adds its rows.
void Feed(TabularGrouping* grouping, const std::string& csv, int input = 0) {
  CsvReader reader(csv, ',');
  CsvRecord record;
  std::string error;
  reader.Next(&record);
  EXPECT_TRUE(grouping->StartInput(input, record, &error)) << error;
  while (reader.Next(&record) == CsvReader::Status::kRecord) grouping->AddRecord(record);
}

// Every request (or "-" for a unit that is not grouped), each followed by its rows' errors.
std::vector<std::string> Drain(TabularGrouping* grouping) {
  std::vector<std::string> out;
  SpellUnit unit;
  while (grouping->NextUnit(&unit)) {
    std::string text = unit.request.empty() ? "-" : unit.request;
    for (const UnitRow& row : unit.rows) {
      if (!row.error.empty()) text += " | " + std::to_string(row.line) + ": " + row.error;
    }
    out.push_back(text);
  }
  return out;
}

struct LayoutCase {
  const char* name;
  std::string header;
  TabularOptions options;
  std::string error;  // "" when the header must be accepted
};

TEST(TabularGroupingTest, HeadersAcceptedAndRefused) {
  auto options = [](std::vector<std::pair<std::string, std::string>> map = {}) {
    TabularOptions o;
    o.method = "T";
    o.spell_key = "SPELL";
    o.map = std::move(map);
    return o;
  };
  const std::vector<LayoutCase> cases = {
      {"field names, any case", "spell,age,Diagnosis_1", options(), ""},
      {"national names", "SPELL,STARTAGE,DIAG_01,DIAG_02,OPER_01", options(), ""},
      {"numbered without underscore", "SPELL,Age,DIAGNOSIS1", options(), ""},
      {"a mapping", "SPELL,years,DX_1,DX_2", options({{"YEARS", "Age"}, {"DX", "Diagnosis"}}),
       ""},
      {"required field missing", "SPELL,SEX,DIAG_01", options(),
       "required field Age has no column (looked for Age, STARTAGE, APPTAGE, ARRIVALAGE); the "
       "header has SPELL, SEX, DIAG_01"},
      {"required list missing", "SPELL,Age", options(),
       "required field Diagnosis has no column (looked for Diagnosis_1, ..., DIAG_1, ..., "
       "DIAG_4_1, ...); the header has SPELL, Age"},
      {"a field claimed twice", "SPELL,Age,STARTAGE,DIAG_1", options(),
       "field Age is claimed by columns Age, STARTAGE; the header has SPELL, Age, STARTAGE, "
       "DIAG_1"},
      {"a list position claimed twice", "SPELL,Age,DIAG_1,Diagnosis_01", options(),
       "position 1 of Diagnosis is claimed by columns DIAG_1, Diagnosis_01; the header has "
       "SPELL, Age, DIAG_1, Diagnosis_01"},
      {"a list field's own name", "SPELL,Age,Diagnosis", options(),
       "column Diagnosis names the list field Diagnosis: its columns are numbered "
       "(Diagnosis_1, Diagnosis_2, ...); required field Diagnosis has no column"},
      {"a mapping to a field the method lacks", "SPELL,Age,DIAG_1", options({{"X", "Weight"}}),
       "the mapping names field Weight, which T does not take"},
      {"the key missing", "Age,DIAG_1", options(), "the spell key column SPELL is not in the "
                                                   "header"},
  };
  for (const LayoutCase& c : cases) {
    std::string error;
    auto grouping = Make(c.options, &error);
    ASSERT_TRUE(grouping) << error;
    bool accepted = grouping->CheckHeader(Header(c.header), &error);
    if (c.error.empty()) {
      EXPECT_TRUE(accepted) << c.name << ": " << error;
    } else {
      EXPECT_FALSE(accepted) << c.name;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
  }
}

TEST(TabularGroupingTest, AMethodOfSeveralEpisodesNeedsAKey) {
  std::string error;
  TabularOptions options;
  options.method = "T";
  EXPECT_FALSE(Make(options, &error));
  EXPECT_NE(error.find("--spell-key"), std::string::npos) << error;
  options.method = "X";
  EXPECT_FALSE(Make(options, &error));
  EXPECT_EQ(error, "the plug-in has no grouping method X (it has T, O)");
}

// Rows standing together form a spell, in the order column's order; trailing blank codes are
// left out and inner ones keep their place; blank single cells are sent as blank texts.
TEST(TabularGroupingTest, RowsBecomeSpellsAndRequests) {
  TabularOptions options;
  options.method = "T";
  options.spell_key = "SPELL";
  options.episode_order = "EPIORDER";
  std::string error;
  auto grouping = Make(options, &error);
  ASSERT_TRUE(grouping) << error;
  Feed(grouping.get(),
           "SPELL,EPIORDER,STARTAGE,SEX,DIAG_01,DIAG_02,DIAG_03,OPER_1\n"
           "K1,2,70,1,B2,,,\n"
           "K1,1,70,,A1,,C\"3,X1\n"
           "K2,,5,2,\"caf\xE9\",,,\n");
  grouping->Finish();
  EXPECT_EQ(Drain(grouping.get()),
            (std::vector<std::string>{
                "{\"Group\":\"T\",\"Spell\":{\"Id\":\"K1\",\"Episodes\":["
                "{\"Id\":\"1\",\"Age\":\"70\",\"SEX\":\"\",\"Diagnosis\":[\"A1\",\"\",\"C\\\"3\"],"
                "\"Procedure\":[\"X1\"]},"
                "{\"Id\":\"2\",\"Age\":\"70\",\"SEX\":\"1\",\"Diagnosis\":[\"B2\"],"
                "\"Procedure\":[]}]}}",
                "{\"Group\":\"T\",\"Spell\":{\"Id\":\"K2\",\"Episodes\":["
                "{\"Id\":\"1\",\"Age\":\"5\",\"SEX\":\"2\",\"Diagnosis\":[\"caf\xE9\"],"
                "\"Procedure\":[]}]}}"}));
}

// Rows read as they lie and rows read the careful way (every field quoted, or a byte to
// escape) make the same requests, whatever the lengths of their fields.
TEST(TabularGroupingTest, PlainAndCarefulRowsMakeTheSameRequests) {
  TabularOptions options;
  options.method = "T";
  options.spell_key = "SPELL";
  const std::string header = "SPELL,STARTAGE,SEX,DIAG_01,DIAG_02,DIAG_03,OPER_1\n";
  const std::vector<std::vector<std::string>> rows = {
      {"K1", "70", "1", "A1", "", "", "X1"},
      {"K1", "", "", "", "", "", ""},
      {"K2", "a code of more than sixteen bytes", "2", "B2", "C3", "", ""},
      {"K3", "caf\xE9", "9", "", "D4", "", "Y9"}};
  auto csv = [&](bool quoted) {
    std::string text = header;
    for (const std::vector<std::string>& row : rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        text += (i > 0 ? "," : "") + (quoted ? "\"" + row[i] + "\"" : row[i]);
      }
      text += "\n";
    }
    return text;
  };
  std::vector<std::string> requests[2];
  for (int quoted = 0; quoted < 2; ++quoted) {
    std::string error;
    auto grouping = Make(options, &error);
    ASSERT_TRUE(grouping) << error;
    Feed(grouping.get(), csv(quoted == 1));
    grouping->Finish();
    requests[quoted] = Drain(grouping.get());
  }
  EXPECT_EQ(requests[0], requests[1]);
  ASSERT_EQ(requests[0].size(), 3u);
  EXPECT_EQ(requests[0][1],
            "{\"Group\":\"T\",\"Spell\":{\"Id\":\"K2\",\"Episodes\":["
            "{\"Id\":\"1\",\"Age\":\"a code of more than sixteen bytes\",\"SEX\":\"2\","
            "\"Diagnosis\":[\"B2\",\"C3\"],\"Procedure\":[]}]}}");
}

// A key that comes back is an error for its rows, naming where it was first seen; a spell
// may go on into the next file; unreadable and ragged rows stay in their spell's place.
TEST(TabularGroupingTest, UnsortedKeysAndUnreadableRows) {
  TabularOptions options;
  options.method = "T";
  options.spell_key = "SPELL";
  std::string error;
  auto grouping = Make(options, &error);
  ASSERT_TRUE(grouping) << error;
  Feed(grouping.get(),
           "SPELL,Age,DIAG_1\n"
           "K1,1,A\n"
           "K1,1,A,extra\n"
           "K1,2,B\n"
           "K2,3,C\n"
           "K1,4,D\n"
           "K1,5,E\n"
           ",6,F\n");
  Feed(grouping.get(), "SPELL,Age,DIAG_1\nK3,7,G\nK2,8,H\n", 1);
  grouping->Finish();
  const std::string sorted = "; the input must be sorted by SPELL";
  EXPECT_EQ(Drain(grouping.get()),
            (std::vector<std::string>{
                "{\"Group\":\"T\",\"Spell\":{\"Id\":\"K1\",\"Episodes\":["
                "{\"Id\":\"1\",\"Age\":\"1\",\"Diagnosis\":[\"A\"]},"
                "{\"Id\":\"2\",\"Age\":\"2\",\"Diagnosis\":[\"B\"]}]}}"
                " | 3: the row has 4 fields, the header 3",
                "{\"Group\":\"T\",\"Spell\":{\"Id\":\"K2\",\"Episodes\":["
                "{\"Id\":\"1\",\"Age\":\"3\",\"Diagnosis\":[\"C\"]}]}}",
                "- | 6: the spell key K1 came back after other keys (first seen on line 2)" +
                    sorted + " | 7: the spell key K1 came back after other keys (first seen on "
                             "line 2)" + sorted + " | 8: the spell key SPELL is blank",
                "{\"Group\":\"T\",\"Spell\":{\"Id\":\"K3\",\"Episodes\":["
                "{\"Id\":\"1\",\"Age\":\"7\",\"Diagnosis\":[\"G\"]}]}}",
                "- | 3: the spell key K2 came back after other keys (first seen on line 5 of "
                "a.csv)" + sorted}));
}

// Units read where they lie are the units taken, whether few or many wait at once, and the
// room of those done with serves the next.
TEST(TabularGroupingTest, UnitsReadWhereTheyLieAreThoseTaken) {
  TabularOptions options;
  options.method = "O";
  std::string error;
  auto taken = Make(options, &error);
  auto peeked = Make(options, &error);
  ASSERT_TRUE(taken && peeked) << error;
  // Without a key each row is a unit: the second part has more waiting than the first left.
  const std::string first = "Age\n1\n2\n3\n";
  const std::string second = "Age\n4\n5,x\n6\n7\n8\n9\n10\n11\n12\n";
  std::vector<std::string> expected, read;
  Feed(taken.get(), first);
  for (const std::string& unit : Drain(taken.get())) expected.push_back(unit);
  Feed(taken.get(), second, 1);
  taken->Finish();
  for (const std::string& unit : Drain(taken.get())) expected.push_back(unit);
  auto drain_in_place = [&read](TabularGrouping* grouping) {
    while (const SpellUnit* unit = grouping->PeekUnit()) {
      std::string text = unit->request.empty() ? "-" : unit->request;
      for (const UnitRow& row : unit->rows) {
        if (!row.error.empty()) text += " | " + std::to_string(row.line) + ": " + row.error;
      }
      read.push_back(text);
      grouping->PopUnit();
    }
  };
  Feed(peeked.get(), first);
  drain_in_place(peeked.get());
  Feed(peeked.get(), second, 1);
  peeked->Finish();
  drain_in_place(peeked.get());
  EXPECT_EQ(read, expected);
  EXPECT_EQ(read.size(), 12u);
}

// Whether a key came back does not hang on the order the new keys come in: past every key seen
// so far, before one, or longer than all.
TEST(TabularGroupingTest, KeysComeBackInAnyOrder) {
  TabularOptions options;
  options.method = "O";
  options.spell_key = "SPELL";
  std::string error;
  auto grouping = Make(options, &error);
  ASSERT_TRUE(grouping) << error;
  Feed(grouping.get(), "SPELL,Age\nB,1\nA,2\nC,3\nAA,4\nB,5\nAB,6\nA,7\nAA,8\nC,9\n");
  grouping->Finish();
  std::vector<std::string> came_back;
  for (const std::string& unit : Drain(grouping.get())) {
    // "- | LINE: the spell key KEY came back after other keys (first seen on line N); ..."
    const std::size_t end = unit.find(')');
    came_back.push_back(end == std::string::npos ? "new" : unit.substr(4, end + 1 - 4));
  }
  const std::string back = " came back after other keys (first seen on line ";
  EXPECT_EQ(came_back, (std::vector<std::string>{
                           "new", "new", "new", "new", "6: the spell key B" + back + "2)", "new",
                           "8: the spell key A" + back + "3)", "9: the spell key AA" + back + "5)",
                           "10: the spell key C" + back + "4)"}));
}

TEST(TabularGroupingTest, WithoutAKeyEachRowIsASpell) {
  TabularOptions options;
  options.method = "O";
  std::string error;
  auto grouping = Make(options, &error);
  ASSERT_TRUE(grouping) << error;
  Feed(grouping.get(), "Age\n40\n\"open\n");
  grouping->Finish();
  EXPECT_EQ(Drain(grouping.get()),
            (std::vector<std::string>{
                "{\"Group\":\"O\",\"Spell\":{\"Id\":\"1\",\"Episodes\":[{\"Id\":\"1\","
                "\"Age\":\"40\"}]}}",
                "- | 3: the quoted field opened on line 3 runs to the end of the file"}));
}

// The tables of one spell: the rows in input order (not episode order), the kept columns,
// the errors with their file and line, the lists as long tables.
// A unit's rows: what the tables are made from, one line each.
std::vector<std::string> Described(const SpellUnit& unit) {
  std::vector<std::string> out = {unit.spell_id + " " + unit.request};
  for (const UnitRow& row : unit.rows) {
    out.push_back(std::to_string(row.input) + ":" + std::to_string(row.line) + " [" +
                  row.prefix + "] " + std::to_string(row.episode) + " " + row.error);
  }
  for (std::size_t i = 0; i < unit.episode_ids.size(); ++i) {
    out.push_back(unit.episode_ids[i] + "@" + std::to_string(unit.episode_rows[i]));
  }
  return out;
}

// Where the rows are only scanned and made whole elsewhere from their bytes, every unit is the
// one a grouping that parses them makes: keys that come back (in the other file too), spells
// that go on into the next file, rows that cannot be read, blank lines, quoted line feeds.
TEST(TabularGroupingTest, ScannedUnitsAreMadeWholeAsParsedOnes) {
  struct Case {
    const char* name;
    const char* key;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"keys", "SPELL",
       {"SPELL,Age,DIAG_1,DIAG_2,NOTE\nS1,40,A,,x\n\nS1,41,\"B\nC\",D,\"q\"\"\"\r\n"
        "S2,42,E,,\nS2,1\nS1,43,F,,back\n,44,G,,blank\nS3,45,\"open",
        "SPELL,Age,DIAG_1,DIAG_2,NOTE\nS3,46,H,,next file\nS2,47,I,,\"a\"b\nS4,48,J,,\n"}},
      {"no key", "",
       {"Age,NOTE\n40,x\n41\n\n42,\"y\nz\"\n43,w", "Age,NOTE\n44,v\n"}},
  };
  for (const Case& c : cases) {
    TabularOptions options;
    options.method = c.key[0] ? "T" : "O";
    options.spell_key = c.key;
    options.keep = {"NOTE"};
    std::string error;
    auto parsed = Make(options, &error);
    auto scanned = Make(options, &error);
    auto worker = Make(options, &error);
    ASSERT_TRUE(parsed && scanned && worker) << error;
    std::vector<std::vector<std::string>> headers;
    for (const std::string& file : c.files) {
      headers.push_back({});
      CsvReader reader(file, ',');
      CsvRecord header;
      reader.Next(&header);
      headers.back().assign(header.fields.begin(), header.fields.end());
    }
    scanned->SetHeaders(headers);
    worker->SetHeaders(headers);
    scanned->ScanOnly();
    for (std::size_t f = 0; f < c.files.size(); ++f) {
      Feed(parsed.get(), c.files[f], static_cast<int>(f));
      CsvReader reader(c.files[f], ',');
      reader.KeepRawBytes();
      CsvRecord record;
      reader.Next(&record);
      ASSERT_TRUE(scanned->StartInput(static_cast<int>(f), record, &error)) << error;
      reader.KeepFieldsUpTo(scanned->scanned_fields());
      while (reader.Next(&record) == CsvReader::Status::kRecord) scanned->AddRecord(record);
    }
    parsed->Finish();
    scanned->Finish();
    SpellUnit expected, unit, sent, whole;
    int units = 0;
    while (parsed->NextUnit(&expected)) {
      ++units;
      ASSERT_TRUE(scanned->NextUnit(&unit)) << c.name << ": a unit too few";
      EXPECT_TRUE(unit.request.empty()) << c.name;
      std::string bytes;
      EncodeScannedUnit(unit, &bytes);
      ASSERT_TRUE(DecodeScannedUnit(bytes, &sent)) << c.name;
      ASSERT_TRUE(worker->RebuildUnit(sent, &whole)) << c.name;
      EXPECT_EQ(Described(whole), Described(expected)) << c.name << ", unit " << units;
    }
    EXPECT_FALSE(scanned->NextUnit(&unit)) << c.name << ": a unit too many";
    EXPECT_GE(units, 5) << c.name;
  }
}

TEST(TabularGroupingTest, AnswersBecomeTableRows) {
  TabularOptions options;
  options.method = "T";
  options.spell_key = "SPELL";
  options.episode_order = "ORD";
  options.keep = {"NOTE"};
  std::string error;
  auto grouping = Make(options, &error);
  ASSERT_TRUE(grouping) << error;
  Feed(grouping.get(), "SPELL,ORD,NOTE,Age,DIAG_1\nK1,2,\"x,y\",7,A\nK1,1,z,7,B\n");
  grouping->Finish();
  SpellUnit unit;
  ASSERT_TRUE(grouping->NextUnit(&unit));
  TableText tables;
  grouping->Headers(&tables);
  grouping->AddAnswer(
      unit,
      "{\"Success\":false,\"Errors\":[{\"Field\":\"PLUGIN\",\"Message\":\"m\",\"Value\":\"\","
      "\"Index\":\"\",\"Section\":\"episode\"}],\"Id\":\"K1\",\"HRG\":\"UZ01Z\","
      "\"UnbundledHRG\":[\"XA1\",\"XB2*2\"],\"Episodes\":["
      "{\"Id\":\"1\",\"Success\":true,\"HRG\":\"AA1\",\"SSC\":[\"s1\",\"\"]},"
      "{\"Id\":\"2\",\"Success\":false,\"Errors\":[{\"Field\":\"Age\",\"Message\":\"is "
      "\\\"odd\\\"\",\"Value\":\"7\",\"Index\":\"0\"}],\"HRG\":\"UZ01Z\"}]}",
      &tables);
  EXPECT_EQ(tables.episodes,
            "SPELL,ORD,NOTE,Spell,Episode,Success,HRG\n"
            "K1,2,\"x,y\",K1,2,false,UZ01Z\n"
            "K1,1,z,K1,1,true,AA1\n");
  EXPECT_EQ(tables.spells, "Spell,Success,Episodes,HRG\nK1,false,2,UZ01Z\n");
  EXPECT_EQ(tables.unbundled, "Spell,Episode,HRG\nK1,,XA1\nK1,,XB2*2\n");
  EXPECT_EQ(tables.lists, "Spell,Episode,Field,Position,Value\nK1,1,SSC,1,s1\nK1,1,SSC,2,\n");
  EXPECT_EQ(tables.errors,
            "File,Line,Spell,Episode,Field,Message,Value,Index,Section\n"
            "a.csv,2,K1,,PLUGIN,m,,,episode\n"
            "a.csv,2,K1,2,Age,\"is \"\"odd\"\"\",7,0,\n");
}

// Rows added in place, to texts that keep their room from answer to answer and are written
// out now and then, are those added to texts made for each answer.
TEST(TabularGroupingTest, RowsAddedInPlaceAreThoseAdded) {
  TabularOptions options;
  options.method = "T";
  options.spell_key = "SPELL";
  std::string error;
  auto grouping = Make(options, &error);
  ASSERT_TRUE(grouping) << error;
  Feed(grouping.get(), "SPELL,Age,DIAG_1\nK1,7,A\nK1,8,B\nK2,9,C\nK3,1,D\n");
  grouping->Finish();
  const char* const answers[] = {
      R"({"Success":true,"Id":"K1","HRG":"H1","UnbundledHRG":["U1","U2"],"Episodes":[)"
      R"({"Id":"1","Success":true,"HRG":"E1","SSC":["s"]},)"
      R"({"Id":"2","Success":false,"Errors":[{"Field":"Age","Message":"m","Value":"8",)"
      R"("Index":"0"}],"HRG":"E2"}]})",
      R"({"Success":false,"Id":"K2","Errors":[{"Field":"F","Message":"a, b"}],"Episodes":[]})",
      R"({"Success":true,"Id":"K3","HRG":"H3","Episodes":[{"Id":"1","Success":true}]})"};
  TableText added;
  OpenTableText in_place;
  std::string written[5];
  SpellUnit unit;
  for (const char* answer : answers) {
    ASSERT_TRUE(grouping->NextUnit(&unit));
    grouping->AddAnswer(unit, answer, &added);
    grouping->AddAnswerInPlace(unit, answer, &in_place);
    // Written out after the first answer, as a sink does, the room kept.
    for (int t = 0; t < 5; ++t) {
      written[t] += in_place.Rows(t);
      in_place.Drop(t);
    }
  }
  EXPECT_EQ(written[0], added.episodes);
  EXPECT_EQ(written[1], added.spells);
  EXPECT_EQ(written[2], added.unbundled);
  EXPECT_EQ(written[3], added.lists);
  EXPECT_EQ(written[4], added.errors);
  EXPECT_EQ(added.unbundled, "K1,,U1\nK1,,U2\n");
  EXPECT_EQ(added.errors, "a.csv,3,K1,2,Age,m,8,0,\na.csv,4,K2,,F,\"a, b\",,,\n");
}

// Rows added in place over many answers, the texts growing while rows are written: an
// episode's errors and lists, led by its row's cells, still name it.
TEST(TabularGroupingTest, RowsAddedInPlaceAsTheirTextsGrow) {
  TabularOptions options;
  options.method = "T";
  options.spell_key = "SPELL";
  std::string error;
  auto grouping = Make(options, &error);
  ASSERT_TRUE(grouping) << error;
  std::string csv = "SPELL,Age,DIAG_1\n";
  for (int spell = 0; spell < 60; ++spell) csv += "S" + std::to_string(spell) + ",7,A\n";
  Feed(grouping.get(), csv);
  grouping->Finish();
  TableText added;
  OpenTableText in_place;
  SpellUnit unit;
  for (int spell = 0; grouping->NextUnit(&unit); ++spell) {
    // HRGs of many lengths, so that rows end the texts' room at every place.
    const std::string hrg(static_cast<std::size_t>(1 + spell * 7 % 90), 'H');
    const std::string answer =
        R"({"Success":true,"Id":"S)" + std::to_string(spell) + R"(","HRG":"X","Episodes":[)"
        R"({"Id":"1","Success":false,"Errors":[{"Field":"Age","Message":"m"}],"HRG":")" +
        hrg + R"(","SSC":["s"]}]})";
    grouping->AddAnswer(unit, answer, &added);
    grouping->AddAnswerInPlace(unit, answer, &in_place);
  }
  EXPECT_EQ(in_place.Rows(0), added.episodes);
  EXPECT_EQ(in_place.Rows(3), added.lists);
  EXPECT_EQ(in_place.Rows(4), added.errors);
  EXPECT_NE(added.errors.find("a.csv,61,S59,1,Age,m,,,\n"), std::string::npos);
}

// The tables and the counts read an answer as any reader of its JSON would, whatever its
// shape: a later member of the same name wins (a list only when it is a list), a value of the
// wrong kind reads as blank, an error's and the counted HRG's first member of a name wins, and
// an answer that is not one whole JSON object reads as no answer at all. The rows below leave
// out the headers; "#" is the digest the run summary counts.
TEST(TabularGroupingTest, AnswersOfAnyShapeReadAsJsonReads) {
  struct Case {
    const char* name;
    const char* answer;
    const char* tables;
  };
  const char* const kNone =
      "S K1,false,2,\nE K1,2,K1,2,false,\nE K1,1,K1,1,false,\n# -,-,,[],[]\n";
  const Case cases[] = {
      {"the usual shape",
       R"({"Success":true,"Id":"K1","HRG":"AB1","UnbundledHRG":["X1"],"Errors":[],)"
       R"("Episodes":[{"Id":"1","Success":true,"HRG":"E1","SSC":["s"]},)"
       R"({"Id":"2","Success":true,"HRG":"E2","Errors":[]}]})",
       "S K1,true,2,AB1\nE K1,2,K1,2,true,E2\nE K1,1,K1,1,true,E1\nU K1,,X1\nL K1,1,SSC,1,s\n"
       "# true,AB1,,[E1,E2],[]\n"},
      {"white space and numbers read as the same shape without them",
       R"( { "Success" : true, "Id" : "K1", "HRG" : "AB1", "N" : -1.5e3,)"
       R"( "UnbundledHRG" : [ "X1" ], "Errors" : [ ], )"
       R"("Episodes" : [ { "Id" : "1", "Success" : true, "HRG" : "E1", )"
       R"("SSC" : [ "s" ] } , { "Id" : "2", "Success" : true, "HRG" : "E2", "Errors" : [ ] } ] } )",
       "S K1,true,2,AB1\nE K1,2,K1,2,true,E2\nE K1,1,K1,1,true,E1\nU K1,,X1\nL K1,1,SSC,1,s\n"
       "# true,AB1,,[E1,E2],[]\n"},
      {"later members win, the counted HRG is the first",
       R"({"Success":false,"HRG":"A","HRG":"B","Success":true,)"
       R"("Episodes":[{"HRG":"C","HRG":"D"}],"Episodes":[{"HRG":"E","Success":1},{"HRG":"F"}]})",
       "S K1,true,2,B\nE K1,2,K1,2,false,F\nE K1,1,K1,1,false,E\n# true,A,,[E,F],[]\n"},
      {"values of the wrong kind are blank",
       R"({"Success":"yes","HRG":7,"UnbundledHRG":[1,{"a":[2]},"u",null,[true]],)"
       R"("Episodes":[{"HRG":{"HRG":"no"},"Success":null,"SSC":"s"},{"HRG":false}]})",
       "S K1,false,2,\nE K1,2,K1,2,false,\nE K1,1,K1,1,false,\n"
       "U K1,,\nU K1,,\nU K1,,u\nU K1,,\nU K1,,\n"
       "# -,-,,[],[]\n"},
      {"a list stays unless a list replaces it",
       R"({"UnbundledHRG":["X"],"UnbundledHRG":5,"Episodes":[{"SSC":["a","b"],)"
       R"("SSC":["c"]}]})",
       "S K1,false,2,\nE K1,2,K1,2,false,\nE K1,1,K1,1,false,\nU K1,,X\nL K1,1,SSC,1,c\n"
       "# -,-,,[],[]\n"},
      {"errors: the first member of a name, blank when not a string or not an object",
       R"({"Errors":[{"Field":"F","Field":"G","Message":1,"Message":"m","Value":"v\"q"},"oops",)"
       R"({"Index":[1,{"Field":"no"}],"Section":"s"}],)"
       R"("Episodes":[{"Errors":[{"Field":"A"}],"Errors":{"Field":"B"}},)"
       R"({"Errors":[{"Field":"C","Message":"c"}]}]})",
       "S K1,false,2,\nE K1,2,K1,2,false,\nE K1,1,K1,1,false,\nR a.csv,2,K1,,F,,\"v\"\"q\",,\n"
       "R a.csv,2,K1,,,,,,\nR a.csv,2,K1,,,,,,s\nR a.csv,2,K1,2,C,c,,,\n"
       "# -,-,,[],[F:|:|:|C:c]\n"},
      {"an episode that is not an object is answered blank",
       R"({"Episodes":[5,{"Success":true,"HRG":"H"}],"Other":{"Episodes":[{"HRG":"no"}]}})",
       "S K1,false,2,\nE K1,2,K1,2,true,H\nE K1,1,K1,1,false,\n# -,-,,[H],[]\n"},
      {"escapes are read in names and values",
       R"({"\u0048RG":"A\u0042","Succ\u0065ss":true,"Episodes":[{"H\u0052G":"\u00e9"}]})",
       "S K1,true,2,AB\nE K1,2,K1,2,false,\nE K1,1,K1,1,false,\xC3\xA9\n"
       "# true,AB,,[\xC3\xA9],[]\n"},
      {"names are told apart by every byte, in any order and with outputs left out",
       R"({"UnbundledHRX":["no"],"UnbundXedHRG":["no"],"UnbundledHXG":["no"],)"
       R"("UnbundledHRG":["X"],"HRX":"no","HRGG":"no","H":"no","HRG":"A",)"
       R"("Episodes":[{"SSC":["s"],"HRH":"no","XRG":"no","HRG":"E","SSD":["no"]}]})",
       "S K1,false,2,A\nE K1,2,K1,2,false,\nE K1,1,K1,1,false,E\nU K1,,X\nL K1,1,SSC,1,s\n"
       "# -,A,,[E],[]\n"},
      {"the compact form with values of the wrong kind",
       R"({"Success":"yes","Id":["x"],"HRG":true,"UnbundledHRG":"u","Errors":"e",)"
       R"("Episodes":[{"Id":"1","Success":true,"HRG":["h"],"SSC":false,"Episodes":["x"]},)"
       R"({"Success":false,"HRG":"E2","Errors":true}]})",
       "S K1,false,2,\nE K1,2,K1,2,false,E2\nE K1,1,K1,1,true,\n# -,-,,[E2],[]\n"},
      {"errors of the compact form: the first member of a name, other names passed over",
       R"({"Errors":[{"Message":"m","Field":"F","Field":"G","Other":"o","Section":"s"},{}],)"
       R"("Episodes":[{"Errors":[{"Field":"A"}],"Errors":[{"Field":"B","Index":"0"}]}]})",
       "S K1,false,2,\nE K1,2,K1,2,false,\nE K1,1,K1,1,false,\nR a.csv,2,K1,,F,m,,,s\n"
       "R a.csv,2,K1,,,,,,\nR a.csv,3,K1,1,B,,,0,\n# -,-,,[],[F:m|:|B:]\n"},
      {"Errors and Episodes not arrays are none", R"({"Errors":[{"Field":"F"}],"Errors":null,)"
       R"("Episodes":[{"HRG":"H"}],"Episodes":"x"})", kNone},
      {"an unfinished answer is no answer", R"({"Success":true,"HRG":"A","Episodes":[{)", kNone},
      {"text after the answer makes it no answer", R"({"Success":true,"HRG":"A"} x)", kNone},
      {"an answer that is not an object is no answer", R"([{"Success":true,"HRG":"A"}])",
       kNone},
      {"a bad number is no answer", R"({"Success":true,"HRG":"A","N":1e999})", kNone},
  };
  TabularOptions options;
  options.method = "T";
  options.spell_key = "SPELL";
  options.episode_order = "ORD";
  std::string error;
  auto grouping = Make(options, &error);
  ASSERT_TRUE(grouping) << error;
  Feed(grouping.get(), "SPELL,ORD,Age,DIAG_1\nK1,2,7,A\nK1,1,7,B\n");
  grouping->Finish();
  SpellUnit unit;
  ASSERT_TRUE(grouping->NextUnit(&unit));
  // Each table's rows, each line marked with its table, then the digest.
  auto render = [](const TableText& text, const AnswerDigest& digest) {
    std::string out;
    auto mark = [&out](char table, const std::string& rows) {
      std::size_t at = 0;
      while (at < rows.size()) {
        std::size_t end = rows.find('\n', at);
        out += std::string(1, table) + " " + rows.substr(at, end + 1 - at);
        at = end + 1;
      }
    };
    mark('S', text.spells);
    mark('E', text.episodes);
    mark('U', text.unbundled);
    mark('L', text.lists);
    mark('R', text.errors);
    out += "# ";
    out += digest.has_success ? (digest.success ? "true" : "false") : "-";
    out += ",";
    out += digest.has_spell_hrg ? std::string(digest.spell_hrg) : "-";
    out += "," + std::string(digest.spell_days) + ",[";
    for (std::size_t i = 0; i < digest.episode_hrgs.size(); ++i) {
      out += (i ? "," : "") + std::string(digest.episode_hrgs[i]);
    }
    out += "],[";
    for (std::size_t i = 0; i < digest.errors.size(); ++i) {
      out += (i ? "|" : "") + std::string(digest.errors[i].first) + ":" +
             std::string(digest.errors[i].second);
    }
    return out + "]\n";
  };
  for (const Case& c : cases) {
    TableText text;
    grouping->AddAnswer(unit, c.answer, &text);
    EXPECT_EQ(render(text, grouping->last_digest()), c.tables) << c.name;
    // White space before the answer changes nothing, whichever reader it leaves it to.
    TableText spaced;
    grouping->AddAnswer(unit, std::string(" ") + c.answer, &spaced);
    EXPECT_EQ(render(spaced, grouping->last_digest()), c.tables) << c.name << ", spaced";
  }
}

}  // namespace
}  // namespace tessel::tabular
