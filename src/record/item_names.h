// The data item names the grouping code itself reads and writes, each with a fixed small id
// (its place in kWellKnownItemNames), so that a step finds its items by index rather than by
// hashing and comparing their names. `item::HRG` and the like are those ids as constants; a
// name spelt wrongly there does not compile. Names that only the tables or a request bring
// get their ids from the item registry (item_registry.h).
#ifndef TESSEL_RECORD_ITEM_NAMES_H_
#define TESSEL_RECORD_ITEM_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace tessel {

// The id of a registered data item name; kNoItemId for a name that has none.
enum class ItemId : uint32_t {};
inline constexpr ItemId kNoItemId = static_cast<ItemId>(~uint32_t{0});

inline constexpr std::string_view kWellKnownItemNames[] = {
    // Lists.
    "UnbundledHRG", "Procedure", "ProcedureOld", "CCAC", "RenalBBV", "Treat", "Invest",
    "ACCDays", "Diagnosis", "DiagnosisCC", "EpiDurArray", "SSC", "SpellSSC", "BP",
    // Single items.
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
    // Working items that steps set for later steps and never write out as outputs.
    "BurnHRG", "DiagHRG", "DomCC", "DomTraumaProcedure", "ExceptHRG", "GateTriggerField",
    "GateTriggerPos", "HRG_ERROR", "PINV", "PTRE", "ProcHRG", "TraumaHRG",
};
inline constexpr std::size_t kWellKnownItemCount = std::size(kWellKnownItemNames);
// The list above in its three parts: lists, then single items, then working items. The first
// two are the names the field kind table knows (field_kind_table.h).
inline constexpr std::size_t kWellKnownListEnd = 14;
inline constexpr std::size_t kWellKnownSingleEnd = 87;
static_assert(kWellKnownItemNames[kWellKnownListEnd - 1] == "BP" &&
                  kWellKnownItemNames[kWellKnownListEnd] == "HRG" &&
                  kWellKnownItemNames[kWellKnownSingleEnd - 1] == "SpellEpiDurValue",
              "the parts of the well-known names are where their counts say");

// The id of a well-known name. Made for constants: evaluated while compiling, where a name
// missing from the list is an error.
constexpr ItemId WellKnownItem(std::string_view name) {
  for (std::size_t i = 0; i < kWellKnownItemCount; ++i) {
    if (kWellKnownItemNames[i] == name) return static_cast<ItemId>(i);
  }
  throw std::logic_error("not a well-known data item name");
}

// The ids as constants, named as the items are.
namespace item {
#define TESSEL_WELL_KNOWN_ITEM(name) inline constexpr ItemId name = WellKnownItem(#name)
TESSEL_WELL_KNOWN_ITEM(UnbundledHRG);
TESSEL_WELL_KNOWN_ITEM(Procedure);
TESSEL_WELL_KNOWN_ITEM(ProcedureOld);
TESSEL_WELL_KNOWN_ITEM(CCAC);
TESSEL_WELL_KNOWN_ITEM(RenalBBV);
TESSEL_WELL_KNOWN_ITEM(Treat);
TESSEL_WELL_KNOWN_ITEM(Invest);
TESSEL_WELL_KNOWN_ITEM(ACCDays);
TESSEL_WELL_KNOWN_ITEM(Diagnosis);
TESSEL_WELL_KNOWN_ITEM(DiagnosisCC);
TESSEL_WELL_KNOWN_ITEM(EpiDurArray);
TESSEL_WELL_KNOWN_ITEM(SSC);
TESSEL_WELL_KNOWN_ITEM(SpellSSC);
TESSEL_WELL_KNOWN_ITEM(BP);
TESSEL_WELL_KNOWN_ITEM(HRG);
TESSEL_WELL_KNOWN_ITEM(ALT_HRG);
TESSEL_WELL_KNOWN_ITEM(GroupingMethodFlag);
TESSEL_WELL_KNOWN_ITEM(DGVP);
TESSEL_WELL_KNOWN_ITEM(Loopback1);
TESSEL_WELL_KNOWN_ITEM(Loopback2);
TESSEL_WELL_KNOWN_ITEM(Loopback3);
TESSEL_WELL_KNOWN_ITEM(Id);
TESSEL_WELL_KNOWN_ITEM(Age);
TESSEL_WELL_KNOWN_ITEM(SEX);
TESSEL_WELL_KNOWN_ITEM(RenalMod);
TESSEL_WELL_KNOWN_ITEM(RenalSite);
TESSEL_WELL_KNOWN_ITEM(RenalAccess);
TESSEL_WELL_KNOWN_ITEM(HBV);
TESSEL_WELL_KNOWN_ITEM(HCV);
TESSEL_WELL_KNOWN_ITEM(HIV);
TESSEL_WELL_KNOWN_ITEM(MAINSPEF);
TESSEL_WELL_KNOWN_ITEM(TRETSPEF);
TESSEL_WELL_KNOWN_ITEM(FIRSTATT);
TESSEL_WELL_KNOWN_ITEM(AEPatGroup);
TESSEL_WELL_KNOWN_ITEM(ACC_CCUF);
TESSEL_WELL_KNOWN_ITEM(BCSD);
TESSEL_WELL_KNOWN_ITEM(ACSD);
TESSEL_WELL_KNOWN_ITEM(BRSD);
TESSEL_WELL_KNOWN_ITEM(ARSD);
TESSEL_WELL_KNOWN_ITEM(RSD);
TESSEL_WELL_KNOWN_ITEM(NSD);
TESSEL_WELL_KNOWN_ITEM(DSD);
TESSEL_WELL_KNOWN_ITEM(LSD);
TESSEL_WELL_KNOWN_ITEM(CCL2D);
TESSEL_WELL_KNOWN_ITEM(CCL3D);
TESSEL_WELL_KNOWN_ITEM(CC_Start_Date);
TESSEL_WELL_KNOWN_ITEM(CC_Discharge_Date);
TESSEL_WELL_KNOWN_ITEM(Calc_CC_Days);
TESSEL_WELL_KNOWN_ITEM(Flag);
TESSEL_WELL_KNOWN_ITEM(PCC_CCUF);
TESSEL_WELL_KNOWN_ITEM(PerWt);
TESSEL_WELL_KNOWN_ITEM(PerWtBand);
TESSEL_WELL_KNOWN_ITEM(GestLen);
TESSEL_WELL_KNOWN_ITEM(Age_days);
TESSEL_WELL_KNOWN_ITEM(NCC_CCUF);
TESSEL_WELL_KNOWN_ITEM(CCDate);
TESSEL_WELL_KNOWN_ITEM(DISDATE);
TESSEL_WELL_KNOWN_ITEM(EpiCount);
TESSEL_WELL_KNOWN_ITEM(ADMISORC);
TESSEL_WELL_KNOWN_ITEM(ADMIMETH);
TESSEL_WELL_KNOWN_ITEM(CLASSPAT);
TESSEL_WELL_KNOWN_ITEM(CRITICALCAREDAYS);
TESSEL_WELL_KNOWN_ITEM(DISDEST);
TESSEL_WELL_KNOWN_ITEM(DISMETH);
TESSEL_WELL_KNOWN_ITEM(EpiDur);
TESSEL_WELL_KNOWN_ITEM(REHABILITATIONDAYS);
TESSEL_WELL_KNOWN_ITEM(NEOCARE);
TESSEL_WELL_KNOWN_ITEM(PBC);
TESSEL_WELL_KNOWN_ITEM(SPCDAYS);
TESSEL_WELL_KNOWN_ITEM(SpellReportFlag);
TESSEL_WELL_KNOWN_ITEM(PDiag);
TESSEL_WELL_KNOWN_ITEM(SDiag);
TESSEL_WELL_KNOWN_ITEM(AgeType);
TESSEL_WELL_KNOWN_ITEM(AdmiType);
TESSEL_WELL_KNOWN_ITEM(AdmiTypeNE);
TESSEL_WELL_KNOWN_ITEM(PSSCLASSPAT);
TESSEL_WELL_KNOWN_ITEM(PSSAge);
TESSEL_WELL_KNOWN_ITEM(PROCODET);
TESSEL_WELL_KNOWN_ITEM(ReportingEpiDur);
TESSEL_WELL_KNOWN_ITEM(Trimpoint);
TESSEL_WELL_KNOWN_ITEM(ExcessBeddays);
TESSEL_WELL_KNOWN_ITEM(SpellReportingEpiDur);
TESSEL_WELL_KNOWN_ITEM(SpellTrimpoint);
TESSEL_WELL_KNOWN_ITEM(SpellExcessBeddays);
TESSEL_WELL_KNOWN_ITEM(EpiDurV);
TESSEL_WELL_KNOWN_ITEM(EpiDurValue);
TESSEL_WELL_KNOWN_ITEM(SpellEpiDurValue);
TESSEL_WELL_KNOWN_ITEM(BurnHRG);
TESSEL_WELL_KNOWN_ITEM(DiagHRG);
TESSEL_WELL_KNOWN_ITEM(DomCC);
TESSEL_WELL_KNOWN_ITEM(DomTraumaProcedure);
TESSEL_WELL_KNOWN_ITEM(ExceptHRG);
TESSEL_WELL_KNOWN_ITEM(GateTriggerField);
TESSEL_WELL_KNOWN_ITEM(GateTriggerPos);
TESSEL_WELL_KNOWN_ITEM(HRG_ERROR);
TESSEL_WELL_KNOWN_ITEM(PINV);
TESSEL_WELL_KNOWN_ITEM(PTRE);
TESSEL_WELL_KNOWN_ITEM(ProcHRG);
TESSEL_WELL_KNOWN_ITEM(TraumaHRG);
#undef TESSEL_WELL_KNOWN_ITEM
}  // namespace item

}  // namespace tessel

#endif  // TESSEL_RECORD_ITEM_NAMES_H_
