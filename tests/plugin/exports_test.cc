// Loads the built plug-in the way a host does, with dlopen, and calls its exports by name.
#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/table_fixture.h"
#include "support/test_paths.h"
#include "tessel/tessel.h"

namespace {

class ExportsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(tessel::testing::PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }

  template <typename Fn>
  static Fn Export(const char* name) {
    void* symbol = dlsym(handle_, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Fn>(symbol);
  }

  static std::string Process(const std::string& request) {
    auto process = Export<int32_t (*)(int32_t, const char*, char*, size_t)>("CS_Process");
    std::vector<char> buffer(1 << 16);
    process(0, request.c_str(), buffer.data(), buffer.size());
    return buffer.data();
  }

  static void* handle_;
};

void* ExportsTest::handle_ = nullptr;

TEST_F(ExportsTest, IdentityExports) {
  EXPECT_EQ(Export<int32_t (*)()>("GetVersion")(), 11);
  EXPECT_EQ(Export<int32_t (*)()>("CS_VersionMjr")(), 1);
  EXPECT_EQ(Export<int32_t (*)()>("CS_VersionMnr")(), 1);
  EXPECT_STREQ(Export<const char* (*)()>("CS_PluginName")(), "Tessel");
  EXPECT_STREQ(Export<const char* (*)()>("CS_ProtocolFormat")(), "JSON");
  EXPECT_STREQ(Export<const char* (*)()>("CS_Description")(), "Brindle 2019-20");

  PluginInfo info{};
  EXPECT_EQ(Export<PluginInfo* (*)(PluginInfo*)>("Info")(&info), &info);
  EXPECT_EQ(info.version_major, 1);
  EXPECT_EQ(info.version_minor, 1);
  EXPECT_STREQ(info.name, "Tessel");
  EXPECT_STREQ(info.kind, "Processor");
  EXPECT_STREQ(info.protocol, "JSON");
  EXPECT_STREQ(info.description, "Brindle 2019-20");
}

TEST_F(ExportsTest, GetPluginReturnsOneProcessor) {
  auto get_plugin = Export<IProcessor* (*)()>("GetPlugin");
  IProcessor* first = get_plugin();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(get_plugin(), first);
  std::vector<char> buffer(512);
  EXPECT_EQ(first->Process(0, nullptr, buffer.data(), buffer.size()), 3);
  EXPECT_STREQ(buffer.data(), "{}");
}

TEST_F(ExportsTest, MissingTablesFailPreparationButRequestsAreStillAnswered) {
  auto prepare = Export<bool (*)(const char*)>("CS_Prepare");
  EXPECT_FALSE(prepare("/nonexistent/tessel/tables/"));
  EXPECT_EQ(Process(R"({"Group":"NRD","Spell":{"Id":"S","Episodes":[{"Id":"1"}]}})"),
            R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],"Episodes":[{"Id":"1","Success":false}]})");
}

TEST_F(ExportsTest, TheSampleTablesPrepareEveryMethod) {
  auto prepare = Export<bool (*)(const char*)>("CS_Prepare");
  EXPECT_TRUE(prepare(tessel::testing::SampleDataDir().c_str()));
  auto schema = Export<int32_t (*)(char*, size_t)>("CS_GetSchema");
  std::vector<char> buffer(1 << 18);
  ASSERT_LT(schema(buffer.data(), buffer.size()), static_cast<int32_t>(buffer.size()));
  std::string text = buffer.data();
  for (const char* name : {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"}) {
    EXPECT_NE(text.find(std::string(R"({"Name":")") + name + R"(","Description")"),
              std::string::npos)
        << name;
  }
  EXPECT_NE(Process(R"({"Group":"NRD","Spell":{"Id":"S","Episodes":[{"Id":"1","RenalMod":"HD","RenalSite":"HOSP","Age":"45"}]}})")
                .find(R"("Success":true)"),
            std::string::npos);
}

// A truncated table reaches the host through the report, in the loader's words.
TEST_F(ExportsTest, TheReportTellsWhyTheLastPreparationFailed) {
  auto prepare = Export<bool (*)(const char*)>("CS_Prepare");
  auto report = Export<int32_t (*)(char*, size_t)>("CS_PrepareReport");
  ASSERT_NE(report, nullptr);
  auto text = [&report] {
    std::vector<char> buffer(static_cast<std::size_t>(report(nullptr, 0)) + 1);
    report(buffer.data(), buffer.size());
    return std::string(buffer.data());
  };
  tessel::testing::TableFolder folder(tessel::testing::SampleRows());
  std::ifstream lists(folder.path() + "Lists.csv.enc", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(lists)), std::istreambuf_iterator<char>());
  folder.WriteRaw("Lists.csv.enc", bytes.substr(0, bytes.size() / 2 + 3));
  EXPECT_FALSE(prepare(folder.path().c_str()));
  const std::string failed = text();
  EXPECT_EQ(failed.rfind(R"({"Loaded":false,"Error":"RuleDefs.csv.enc, row )", 0), 0u) << failed;
  EXPECT_NE(failed.find(R"(: InputRules - Rule list missing from list database",)"),
            std::string::npos)
      << failed;

  EXPECT_TRUE(prepare(tessel::testing::SampleDataDir().c_str()));
  EXPECT_EQ(text().rfind(R"({"Loaded":true,"Error":"","Methods":[{"Group":"APC","Prepared":true,)",
                         0),
            0u);
}

TEST_F(ExportsTest, OnlyTheExportsAreVisible) {
  EXPECT_EQ(dlsym(handle_, "_ZN6tessel9Processor8InstanceEv"), nullptr);
}

}  // namespace
