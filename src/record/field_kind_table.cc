#include "record/field_kind_table.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include "record/string_hash.h"

namespace tessel {

namespace {

using KindMap = boost::unordered_flat_map<std::string_view, FieldKind, StringHash, StringEqual>;

const char* const kListNames[] = {
    "UnbundledHRG", "Procedure", "ProcedureOld", "CCAC",  "RenalBBV", "Treat",    "Invest",
    "ACCDays",      "Diagnosis", "DiagnosisCC",  "EpiDurArray", "SSC", "SpellSSC", "BP",
};

const char* const kSingleNames[] = {
    "HRG", "ALT_HRG", "GroupingMethodFlag", "DGVP", "Loopback1", "Loopback2", "Loopback3", "Id",
    "Age", "SEX", "RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "MAINSPEF",
    "TRETSPEF", "FIRSTATT", "AEPatGroup", "ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD",
    "NSD", "DSD", "LSD", "CCL2D", "CCL3D", "CC_Start_Date", "CC_Discharge_Date", "Calc_CC_Days",
    "Flag", "PCC_CCUF", "PerWt", "PerWtBand", "GestLen", "Age_days", "NCC_CCUF", "CCDate",
    "DISDATE", "EpiCount", "ADMISORC", "ADMIMETH", "CLASSPAT", "CRITICALCAREDAYS", "DISDEST",
    "DISMETH", "EpiDur", "REHABILITATIONDAYS", "NEOCARE", "PBC", "SPCDAYS", "SpellReportFlag",
    "PDiag", "SDiag", "AgeType", "AdmiType", "AdmiTypeNE", "PSSCLASSPAT", "PSSAge", "PROCODET",
    "ReportingEpiDur", "Trimpoint", "ExcessBeddays", "SpellReportingEpiDur", "SpellTrimpoint",
    "SpellExcessBeddays", "EpiDurV", "EpiDurValue", "SpellEpiDurValue",
};

KindMap BuildKindMap() {
  KindMap map;
  for (const char* name : kListNames) map.emplace(name, FieldKind::kList);
  for (const char* name : kSingleNames) map.emplace(name, FieldKind::kSingle);
  return map;
}

// Made on first use: the item registry reads it while the library loads.
const KindMap& Kinds() {
  static const KindMap kinds = BuildKindMap();
  return kinds;
}

}  // namespace

FieldKind LookupFieldKind(std::string_view name) {
  const KindMap& kinds = Kinds();
  auto it = kinds.find(name);
  return it == kinds.end() ? FieldKind::kUnknown : it->second;
}

}  // namespace tessel
