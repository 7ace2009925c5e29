// make_workload: writes a realistic grouping workload as JSON Lines, one request a line, for
// the benchmarks and for `tessel group`. Every value is drawn from the validation lists of a
// reference data folder (the sample tables by default), so that the requests pass the checks
// as real activity mostly does; a small share carries a blank or invalid value, as real
// extracts do. The shapes follow a year of a provider's activity: admitted spells of one to
// five episodes with a handful of diagnoses and a few procedures, single outpatient and
// emergency attendances, critical care stays of one to a few weeks. The same seed gives the
// same file.
//
//   make_workload --method APC|ACC|PCC|NCC|NAC|EM|NRD [--count N] [--seed S] [--data DIR]
//                 [-o FILE] [--csv FILE]
// With --csv it also writes the same spells as a CSV extract, for `tessel group --csv`.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "tablefile/encrypted_csv_reader.h"
#include "tablefile/table_files.h"
#include "tablefile/table_key.h"

namespace tessel::bench {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The distinct values of each validation list, in file order.
class ValueLists {
 public:
  bool Load(const std::string& folder) {
    EncryptedCsvReader reader;
    if (!reader.Open(folder + kTableFiles[kValidationListsFile].EncipheredName(), TableKey(),
                     kTableFiles[kValidationListsFile].dialect)) {
      return false;
    }
    std::map<std::string, std::map<std::string, bool>> seen;
    while (reader.NextRow() == 2) {
      const std::string& list = reader.field(0);
      const std::string& value = reader.field(1);
      if (seen[list].emplace(value, true).second) lists_[list].push_back(value);
    }
    return true;
  }

  // The list's values, or `fallback` when the folder has no such list.
  const std::vector<std::string>& Get(const std::string& name,
                                      const std::vector<std::string>& fallback) {
    auto it = lists_.find(name);
    if (it != lists_.end() && !it->second.empty()) return it->second;
    return fallbacks_.emplace(name, fallback).first->second;
  }

 private:
  std::map<std::string, std::vector<std::string>> lists_;
  std::map<std::string, std::vector<std::string>> fallbacks_;
};

class Generator {
 public:
  Generator(ValueLists* lists, uint64_t seed) : lists_(lists), random_(seed) {}

  void Write(const std::string& method, uint64_t n, Writer* out) {
    out->StartObject();
    out->Key("Group");
    out->String(method.c_str());
    out->Key("Spell");
    out->StartObject();
    Text(out, "Id", method + std::to_string(n));
    out->Key("Episodes");
    out->StartArray();
    if (method == "APC") AdmittedSpell(out);
    if (method == "NAC") Attendance(out);
    if (method == "EM") Emergency(out);
    if (method == "ACC") AdultCare(out);
    if (method == "PCC") ChildCare(out);
    if (method == "NCC") NeonatalCare(out);
    if (method == "NRD") Renal(out);
    out->EndArray();
    out->EndObject();
    out->EndObject();
  }

 private:
  // A whole number from `low` to `high`, both included.
  int Between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
  }
  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
  // An index drawn by relative weights.
  int Weighted(const std::vector<double>& weights) {
    return std::discrete_distribution<int>(weights.begin(), weights.end())(random_);
  }
  const std::string& Pick(const std::vector<std::string>& values) {
    return values[static_cast<std::size_t>(Between(0, static_cast<int>(values.size()) - 1))];
  }
  // A value of the list, or now and then a blank or a value no list holds.
  std::string Value(const std::string& list, const std::vector<std::string>& fallback) {
    if (Chance(0.004)) return Chance(0.5) ? "" : "ZZ9";
    return Pick(lists_->Get(list, fallback));
  }

  static void Text(Writer* out, const char* key, const std::string& value) {
    out->Key(key);
    out->String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
  }
  void Codes(Writer* out, const char* key, const std::string& list,
             const std::vector<std::string>& fallback, int count) {
    out->Key(key);
    out->StartArray();
    for (int i = 0; i < count; ++i) {
      std::string code = Value(list, fallback);
      // A blank at the end of a list is no code in a CSV extract's numbered columns, so the
      // last code is never blank: the spells are then the same in both forms.
      while (i + 1 == count && code.empty()) code = Value(list, fallback);
      out->String(code.c_str(), static_cast<rapidjson::SizeType>(code.size()));
    }
    out->EndArray();
  }

  // Ages of admitted patients lean old; a few are children.
  std::string AdultAge() {
    int age = Chance(0.12) ? Between(0, 17) : std::min(105, 18 + static_cast<int>(
                                                              std::gamma_distribution<double>(
                                                                  3.0, 15.0)(random_)));
    return Chance(0.003) ? "" : std::to_string(age);
  }

  // Almost always male or female; now and then not known or not specified.
  std::string Sex() { return Chance(0.98) ? (Chance(0.5) ? "1" : "2") : Value("SEX", {"9"}); }

  // Dates as eight digits, from a day number counted from 1970-01-01.
  static std::string DateText(int64_t days) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t year = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t day = doy - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;
    char text[40];
    std::snprintf(text, sizeof(text), "%04d%02d%02d", static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day));
    return text;
  }
  // A day of the 2019/20 financial year (2019-04-01 is day 17987).
  int64_t DayOfYear() { return 17987 + Between(0, 365); }

  void AdmittedSpell(Writer* out) {
    static const std::vector<double> kEpisodes = {60, 20, 10, 6, 4};  // 1 to 5 episodes
    // Diagnoses per episode, 1 to 14: most episodes carry a few, some many.
    static const std::vector<double> kDiagnoses = {15, 15, 14, 12, 10, 8, 7, 6, 4, 3, 2, 2, 1, 1};
    static const std::vector<double> kProcedures = {35, 30, 15, 8, 5, 3, 2, 1, 1};  // 0 to 8
    int episodes = 1 + Weighted(kEpisodes);
    std::string age = AdultAge();
    std::string sex = Sex();
    std::string admission_method = Value("ADMIMETH", {"11", "21"});
    std::string admission_source = Value("ADMISORC", {"19"});
    std::string patient_class = Chance(0.3) ? "2" : "1";
    std::string provider = "R" + std::to_string(Between(10, 99)) + "X";
    for (int e = 1; e <= episodes; ++e) {
      bool last = e == episodes;
      out->StartObject();
      Text(out, "Id", std::to_string(e));
      Text(out, "PROCODET", provider);
      Text(out, "Age", age);
      Text(out, "SEX", sex);
      Text(out, "CLASSPAT", patient_class);
      Text(out, "ADMISORC", admission_source);
      Text(out, "ADMIMETH", admission_method);
      Text(out, "DISDEST", last ? Value("DISDEST", {"19"}) : "19");
      Text(out, "DISMETH", last ? Value("DISMETH", {"1"}) : "1");
      int stay = patient_class == "2" ? 0
                                      : static_cast<int>(std::exponential_distribution<double>(
                                            0.25)(random_));
      Text(out, "EpiDur", std::to_string(std::min(stay, 365)));
      std::string specialty = Value("MAINSPEF", {"300"});
      Text(out, "MAINSPEF", specialty);
      Text(out, "NEOCARE", Chance(0.97) ? "8" : Value("NEOCARE", {"8"}));
      Text(out, "TRETSPEF", Chance(0.8) ? specialty : Value("TRETSPEF", {"300"}));
      Codes(out, "Diagnosis", "ICD", {"R69X"}, 1 + Weighted(kDiagnoses));
      Codes(out, "Procedure", "OPCS", {"X292"}, Weighted(kProcedures));
      Text(out, "CRITICALCAREDAYS", Chance(0.03) ? std::to_string(Between(1, 10)) : "0");
      Text(out, "REHABILITATIONDAYS", Chance(0.02) ? std::to_string(Between(1, 20)) : "0");
      Text(out, "SPCDAYS", Chance(0.01) ? std::to_string(Between(1, 15)) : "0");
      out->EndObject();
    }
  }

  void Attendance(Writer* out) {
    static const std::vector<double> kProcedures = {70, 20, 7, 3};
    out->StartObject();
    Text(out, "Id", "1");
    Text(out, "Age", AdultAge());
    Text(out, "SEX", Sex());
    std::string specialty = Value("MAINSPEF", {"300"});
    Text(out, "MAINSPEF", specialty);
    Text(out, "TRETSPEF", Chance(0.85) ? specialty : Value("TRETSPEF", {"300"}));
    Text(out, "FIRSTATT", Value("FIRSTATT", {"1", "2"}));
    Codes(out, "Procedure", "OPCS", {"X292"}, Weighted(kProcedures));
    out->EndObject();
  }

  void Emergency(Writer* out) {
    static const std::vector<double> kCodes = {25, 30, 20, 12, 8, 5};  // 0 to 5
    out->StartObject();
    Text(out, "Id", "1");
    Text(out, "Age", AdultAge());
    Text(out, "AEPatGroup", Value("AEPatGroup", {"10"}));
    Codes(out, "Invest", "Invest", {"01"}, Weighted(kCodes));
    Codes(out, "Treat", "Treat", {"01"}, Weighted(kCodes));
    out->EndObject();
  }

  void AdultCare(Writer* out) {
    int64_t start = DayOfYear();
    int days = 1 + std::min(60, static_cast<int>(std::exponential_distribution<double>(
                                    0.25)(random_)));
    int level3 = Between(0, days);
    out->StartObject();
    Text(out, "Id", "1");
    Text(out, "ACC_CCUF", Value("ACC_CCUF", {"01"}));
    for (const char* organ : {"BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD"}) {
      Text(out, organ, std::to_string(Chance(0.4) ? Between(0, days) : 0));
    }
    Text(out, "CCL2D", std::to_string(days - level3));
    Text(out, "CCL3D", std::to_string(level3));
    Text(out, "CC_Start_Date", DateText(start));
    Text(out, "CC_Discharge_Date", DateText(start + days - 1));
    out->EndObject();
  }

  // One episode per critical care day, on consecutive dates.
  void CareDays(Writer* out, int days, const std::function<void(Writer*, int)>& day_items) {
    int64_t start = DayOfYear();
    std::string discharge = DateText(start + days);
    std::string discharge_method = Value("DISMETH", {"1"});
    std::string provider = "R" + std::to_string(Between(10, 99)) + "X";
    for (int d = 0; d < days; ++d) {
      out->StartObject();
      Text(out, "Id", std::to_string(d + 1));
      Text(out, "PROCODET", provider);
      Text(out, "CCDate", DateText(start + d));
      Text(out, "DISDATE", discharge);
      Text(out, "DISMETH", discharge_method);
      day_items(out, d);
      Codes(out, "CCAC", "CCAC", {"01"}, Weighted({30, 30, 20, 12, 8}));
      out->EndObject();
    }
  }

  void ChildCare(Writer* out) {
    int days = 1 + std::min(40, static_cast<int>(std::exponential_distribution<double>(
                                    0.3)(random_)));
    std::string unit = Value("PCC_CCUF", {"04"});
    CareDays(out, days, [&](Writer* w, int) {
      Text(w, "PCC_CCUF", unit);
      Codes(w, "Procedure", "OPCS", {"X292"}, Weighted({60, 30, 10}));
      Codes(w, "Diagnosis", "ICD", {"R69X"}, 1 + Weighted({50, 30, 20}));
    });
  }

  void NeonatalCare(Writer* out) {
    int days = 1 + std::min(80, static_cast<int>(std::exponential_distribution<double>(
                                    0.15)(random_)));
    std::string unit = Value("NCC_CCUF", {"13"});
    int gestation = std::clamp(static_cast<int>(std::normal_distribution<double>(35, 4)(random_)),
                               22, 44);
    char weight[16];
    std::snprintf(weight, sizeof(weight), "%.3f",
                  std::clamp(0.1 * gestation - 0.6 + std::normal_distribution<double>(0, 0.3)(
                                                         random_),
                             0.4, 5.0));
    int age_days = Between(0, 3);
    CareDays(out, days, [&](Writer* w, int d) {
      Text(w, "NCC_CCUF", unit);
      Text(w, "Age_days", std::to_string(age_days + d));
      Text(w, "GestLen", std::to_string(gestation));
      Text(w, "PerWt", weight);
    });
  }

  void Renal(Writer* out) {
    out->StartObject();
    Text(out, "Id", "1");
    Text(out, "RenalMod", Value("RenalMod", {"HD"}));
    Text(out, "RenalSite", Value("RenalSite", {"HOSP"}));
    Text(out, "RenalAccess", Value("RenalAccess", {"AVF"}));
    for (const char* virus : {"HBV", "HCV", "HIV"}) {
      Text(out, virus, Chance(0.9) ? "NEG" : Value("RenalBBV", {"UNK"}));
    }
    Text(out, "Age", AdultAge());
    out->EndObject();
  }

  ValueLists* lists_;
  std::mt19937_64 random_;
};

constexpr const char* kUsage =
    "usage: make_workload --method APC|ACC|PCC|NCC|NAC|EM|NRD [--count N] [--seed S]\n"
    "                     [--data DIR] [-o FILE] [--csv FILE]\n";

// The same spells as a CSV extract: a spell key and an episode order column, then one column
// per single field and numbered columns per list field, as wide as the longest list. Made in
// two passes over the same generated requests, since the header must come first.
class CsvExtract {
 public:
  // Learns the columns from one request.
  void Learn(const rapidjson::Document& request) {
    for (const auto& episode : request["Spell"]["Episodes"].GetArray()) {
      for (const auto& member : episode.GetObject()) {
        std::string name = member.name.GetString();
        if (name == "Id") continue;
        if (member.value.IsArray()) {
          auto& width = lists_[Index(&list_names_, name)];
          width = std::max<std::size_t>(width, member.value.Size());
        } else {
          Index(&single_names_, name);
        }
      }
    }
  }

  std::string Header(const std::string& method) const {
    std::string line = method == "APC" ? "PROVSPNO,EPIORDER" : "SPELL,EPISODE";
    for (const std::string& name : single_names_) line += "," + name;
    for (std::size_t i = 0; i < list_names_.size(); ++i) {
      for (std::size_t n = 1; n <= std::max<std::size_t>(1, lists_.at(i)); ++n) {
        char number[16];
        std::snprintf(number, sizeof(number), "_%02zu", n);
        line += "," + list_names_[i] + number;
      }
    }
    return line + "\n";
  }

  // The request's rows, one per episode. The generator's texts hold no comma, quote or line
  // end, so no cell needs quoting.
  std::string Rows(const rapidjson::Document& request) const {
    std::string rows;
    std::string spell = request["Spell"]["Id"].GetString();
    for (const auto& episode : request["Spell"]["Episodes"].GetArray()) {
      rows += spell + "," + episode["Id"].GetString();
      for (const std::string& name : single_names_) {
        auto it = episode.FindMember(name.c_str());
        rows += ",";
        if (it != episode.MemberEnd() && it->value.IsString()) rows += it->value.GetString();
      }
      for (std::size_t i = 0; i < list_names_.size(); ++i) {
        auto it = episode.FindMember(list_names_[i].c_str());
        for (std::size_t n = 0; n < std::max<std::size_t>(1, lists_.at(i)); ++n) {
          rows += ",";
          if (it != episode.MemberEnd() && n < it->value.Size()) {
            rows += it->value[static_cast<rapidjson::SizeType>(n)].GetString();
          }
        }
      }
      rows += "\n";
    }
    return rows;
  }

 private:
  std::size_t Index(std::vector<std::string>* names, const std::string& name) {
    auto it = std::find(names->begin(), names->end(), name);
    if (it != names->end()) return static_cast<std::size_t>(it - names->begin());
    names->push_back(name);
    if (names == &list_names_) lists_.push_back(0);
    return names->size() - 1;
  }

  std::vector<std::string> single_names_;
  std::vector<std::string> list_names_;
  std::vector<std::size_t> lists_;  // the widest of each list
};

int WriteCsv(const std::string& method, uint64_t count, uint64_t seed, ValueLists* lists,
             const std::string& path) {
  CsvExtract extract;
  for (int pass = 0; pass < 2; ++pass) {
    std::FILE* out = nullptr;
    if (pass == 1) {
      out = std::fopen(path.c_str(), "wb");
      if (!out) {
        std::fprintf(stderr, "make_workload: cannot write %s\n", path.c_str());
        return 1;
      }
      std::string header = extract.Header(method);
      std::fwrite(header.data(), 1, header.size(), out);
    }
    Generator generator(lists, seed);
    rapidjson::StringBuffer line;
    rapidjson::Document request;
    for (uint64_t n = 1; n <= count; ++n) {
      line.Clear();
      Writer writer(line);
      generator.Write(method, n, &writer);
      request.Parse(line.GetString(), line.GetSize());
      if (pass == 0) {
        extract.Learn(request);
      } else {
        std::string rows = extract.Rows(request);
        std::fwrite(rows.data(), 1, rows.size(), out);
      }
    }
    if (out && (std::fclose(out) != 0)) {
      std::fprintf(stderr, "make_workload: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

int Main(int argc, char** argv) {
  std::string method;
  uint64_t count = 10000;
  uint64_t seed = 1;
  std::string data = TESSEL_BENCH_SAMPLE_DIR;
  std::string output = "-";
  std::string csv_output;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "make_workload: %s needs a value\n%s", arg.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--method") {
      method = value();
    } else if (arg == "--count") {
      count = std::strtoull(value().c_str(), nullptr, 10);
    } else if (arg == "--seed") {
      seed = std::strtoull(value().c_str(), nullptr, 10);
    } else if (arg == "--data") {
      data = value();
      if (!data.empty() && data.back() != '/') data += '/';
    } else if (arg == "-o" || arg == "--output") {
      output = value();
    } else if (arg == "--csv") {
      csv_output = value();
    } else {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  static const std::vector<std::string> kMethods = {"APC", "ACC", "PCC", "NCC",
                                                    "NAC", "EM",  "NRD"};
  if (std::find(kMethods.begin(), kMethods.end(), method) == kMethods.end()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  ValueLists lists;
  if (!lists.Load(data)) {
    std::fprintf(stderr, "make_workload: cannot read %sValidationLists.csv.enc\n", data.c_str());
    return 1;
  }
  std::FILE* out = output == "-" ? stdout : std::fopen(output.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "make_workload: cannot write %s\n", output.c_str());
    return 1;
  }
  Generator generator(&lists, seed);
  rapidjson::StringBuffer line;
  for (uint64_t n = 1; n <= count; ++n) {
    line.Clear();
    Writer writer(line);
    generator.Write(method, n, &writer);
    line.Put('\n');
    std::fwrite(line.GetString(), 1, line.GetSize(), out);
  }
  bool ok = std::fflush(out) == 0 && !std::ferror(out);
  if (out != stdout) ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "make_workload: cannot write %s\n", output.c_str());
    return 1;
  }
  if (!csv_output.empty()) return WriteCsv(method, count, seed, &lists, csv_output);
  return 0;
}

}  // namespace
}  // namespace tessel::bench

int main(int argc, char** argv) { return tessel::bench::Main(argc, argv); }
