#include "apc/admission_items.h"

#include <gtest/gtest.h>

#include "apc_test_util.h"

namespace tessel {
namespace {

using testing::ItemsText;

struct AdmissionCase {
  const char* age;  // "PSSAge"; nullptr: absent
  const char* patient_class;  // "PSSCLASSPAT"
  const char* method;  // "ADMIMETH"
  const char* expected;
};

TEST(AdmissionItemsTest, DerivesAgeAndAdmissionTypes) {
  const AdmissionCase cases[] = {
      {"18", nullptr, nullptr, R"({"AgeType":"Child"})"},
      {"19", nullptr, nullptr, R"({"AgeType":"Adult"})"},
      {"0", nullptr, nullptr, R"({"AgeType":"Child"})"},
      {"-4", nullptr, nullptr, R"({"AgeType":"Child"})"},
      {" 45 years", nullptr, nullptr, R"({"AgeType":"Adult"})"},
      {"x", nullptr, nullptr, R"({"AgeType":""})"},
      {"+", nullptr, nullptr, R"({"AgeType":""})"},
      {"2147483647", nullptr, nullptr, R"({"AgeType":"Adult"})"},
      {"2147483648", nullptr, nullptr, R"({"AgeType":""})"},
      {"", nullptr, nullptr, R"({})"},
      {nullptr, "1", "21", R"({"AdmiType":"NON","AdmiTypeNE":"EMR"})"},
      {nullptr, "2", "11", R"({"AdmiType":"DAY","AdmiTypeNE":""})"},
      {nullptr, "1", "12", R"({"AdmiType":"ELE","AdmiTypeNE":""})"},
      {nullptr, "3", "13", R"({"AdmiType":"REG","AdmiTypeNE":""})"},
      {nullptr, "4", "11", R"({"AdmiType":"REG","AdmiTypeNE":""})"},
      {nullptr, "5", "11", R"({"AdmiTypeNE":""})"},
      {nullptr, "01", "11", R"({"AdmiTypeNE":""})"},
      {nullptr, "2", "21", R"({"AdmiType":"NON","AdmiTypeNE":""})"},
      {nullptr, "1", "31", R"({"AdmiType":"NON","AdmiTypeNE":""})"},
      {nullptr, "1", "2", R"({"AdmiType":"NON","AdmiTypeNE":"EMR"})"},
      {nullptr, "1", "", R"({})"},
      {nullptr, "", "21", R"({})"},
      {nullptr, "1", nullptr, R"({})"},
      {"70", "1", "22", R"({"AgeType":"Adult","AdmiType":"NON","AdmiTypeNE":"EMR"})"},
  };
  for (const AdmissionCase& c : cases) {
    SCOPED_TRACE(std::string(c.age ? c.age : "-") + "/" +
                 (c.patient_class ? c.patient_class : "-") + "/" + (c.method ? c.method : "-"));
    DataRecord record;
    if (c.age) record.SetItem("PSSAge", c.age);
    if (c.patient_class) record.SetItem("PSSCLASSPAT", c.patient_class);
    if (c.method) record.SetItem("ADMIMETH", c.method);
    DeriveAdmissionItems(record);
    EXPECT_EQ(ItemsText(record, {"AgeType", "AdmiType", "AdmiTypeNE"}), c.expected);
  }
}

TEST(AdmissionItemsTest, AnOtherPatientClassKeepsAnEarlierAdmissionType) {
  DataRecord record;
  record.SetItem("AdmiType", "ELE");
  record.SetItem("PSSCLASSPAT", "9");
  record.SetItem("ADMIMETH", "11");
  DeriveAdmissionItems(record);
  EXPECT_EQ(ItemsText(record, {"AdmiType", "AdmiTypeNE"}), R"({"AdmiType":"ELE","AdmiTypeNE":""})");
}

}  // namespace
}  // namespace tessel
