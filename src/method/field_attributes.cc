#include "method/field_attributes.h"

#include <initializer_list>

#include <boost/unordered/unordered_flat_map.hpp>

#include "record/string_hash.h"

namespace tessel {

namespace {

using FieldMap =
    boost::unordered_flat_map<std::string_view, FieldHintList, StringHash, StringEqual>;
using ModeMap = boost::unordered_flat_map<std::string_view, FieldMap, StringHash, StringEqual>;

// Pairs are published in exactly the order written here, so each list is spelled out by hand
// rather than assembled from shared pieces.
constexpr FieldHintPair kRequired{"required", "true"};
constexpr FieldHintPair kPersist{"persistOnCopy", "true"};
constexpr FieldHintPair kUppercase{"uppercase", "true"};
constexpr FieldHintPair kDate{"date", "true"};
constexpr FieldHintPair kIncrement{"incrementOnCopy", "1"};
constexpr FieldHintPair kRequiredLimit{"requiredLimit", "1"};
constexpr FieldHintPair kPersistLimit{"persistOnCopyLimit", "1"};

FieldHintPair Default(const char* value) { return {"default", value}; }

void Put(FieldMap& map, std::initializer_list<const char*> names, FieldHintList pairs) {
  for (const char* name : names) map.insert_or_assign(name, pairs);
}

FieldMap BuildFieldTable() {
  FieldMap m;
  Put(m, {"Id"}, {kPersist});
  Put(m, {"PROCODET"}, {Default("XXX"), kPersist});
  Put(m, {"Diagnosis"}, {kUppercase, kPersist, kPersistLimit});
  Put(m, {"Procedure"}, {kUppercase});
  Put(m, {"Age"}, {kRequired, kPersist, Default("25")});
  Put(m, {"SEX"}, {kRequired, kPersist, Default("1")});
  Put(m, {"DISDATE"}, {kRequired, Default("20180410"), kPersist, kDate});
  Put(m, {"MAINSPEF"}, {kRequired, Default("300"), kPersist});
  Put(m, {"TRETSPEF"}, {kRequired, Default("300"), kPersist});
  Put(m, {"FIRSTATT"}, {kRequired, Default("1")});
  Put(m, {"ACC_CCUF"}, {kRequired, Default("01")});
  Put(m, {"BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D"},
      {Default("1")});
  Put(m, {"CC_Start_Date"}, {Default("20180401")});
  Put(m, {"CC_Discharge_Date"}, {Default("20180401")});
  Put(m, {"PCC_CCUF"}, {kRequired, Default("04"), kPersist});
  Put(m, {"PerWt"}, {kRequired, Default("3.000"), kPersist});
  Put(m, {"GestLen"}, {kRequired, Default("40"), kPersist});
  Put(m, {"Age_days"}, {kRequired, Default("0"), kIncrement});
  Put(m, {"NCC_CCUF"}, {kRequired, Default("13"), kPersist});
  Put(m, {"CCDate"}, {kRequired, Default("20180401"), kIncrement, kDate});
  Put(m, {"ADMISORC"}, {kRequired, Default("19"), kPersist});
  Put(m, {"ADMIMETH"}, {kRequired, Default("11"), kPersist});
  Put(m, {"DISMETH"}, {kRequired, Default("1"), kPersist});
  Put(m, {"DISDEST"}, {kRequired, Default("19"), kPersist});
  Put(m, {"CLASSPAT"}, {kRequired, Default("1"), kPersist});
  Put(m, {"NEOCARE"}, {Default("8"), kPersist});
  Put(m, {"EpiDur"}, {kRequired, Default("0"), kPersist});
  Put(m, {"CRITICALCAREDAYS", "REHABILITATIONDAYS", "SPCDAYS"}, {Default("0")});
  Put(m, {"HBV", "HCV", "HIV"}, {Default("UNK")});
  Put(m, {"RenalMod"}, {kRequired});
  Put(m, {"RenalSite"}, {kRequired});
  return m;
}

// A mode's list for a field replaces the default list whole; it is not merged with it.
ModeMap BuildModeTable() {
  ModeMap m;
  Put(m["APC"], {"Id"}, {kRequired, kPersist});
  Put(m["APC"], {"PROCODET"}, {kRequired, Default("XXX"), kPersist});
  Put(m["APC"], {"Diagnosis"}, {kRequired, kRequiredLimit, kUppercase, kPersist, kPersistLimit});
  Put(m["NRD"], {"Age"}, {kRequired});
  Put(m["EM"], {"Age"}, {kRequired});
  Put(m["PCC"], {"Diagnosis"}, {kUppercase});
  return m;
}

// Built while the library loads, before any export can be called; never changed afterwards.
const FieldMap kFieldAttributes = BuildFieldTable();
const ModeMap kModeFieldAttributes = BuildModeTable();

}  // namespace

const FieldHintList* LookupFieldAttributes(std::string_view mode, std::string_view field) {
  auto mode_it = kModeFieldAttributes.find(mode);
  if (mode_it != kModeFieldAttributes.end()) {
    auto field_it = mode_it->second.find(field);
    if (field_it != mode_it->second.end()) return &field_it->second;
  }
  auto it = kFieldAttributes.find(field);
  return it == kFieldAttributes.end() ? nullptr : &it->second;
}

}  // namespace tessel
