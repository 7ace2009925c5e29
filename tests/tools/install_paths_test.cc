// Where tessel looks for its plug-in and tables when no option names them: beside itself in a
// build tree, in the installed library and data folders otherwise, found from the command's
// own folder so that a moved or unpacked tree works; and what it says when nothing is there.
#include "install_paths.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

struct LayoutCase {
  const char* name;
  std::vector<std::string> files;  // made under the scratch folder before looking
  std::string plugin;              // expected, relative to the scratch folder
  std::string data_folder;
};

// The installed folders as the build configured them, relative to a prefix whose commands
// are in bin/ (lib/<multiarch>/libtessel.so.1 and share/tessel/sample/ by default).
std::string InstalledPlugin() {
  return std::filesystem::path("bin/" TESSEL_LIBDIR_FROM_BINDIR "/libtessel.so.1")
      .lexically_normal()
      .string();
}
std::string InstalledSamples() {
  return std::filesystem::path("bin/" TESSEL_DATADIR_FROM_BINDIR "/sample/")
      .lexically_normal()
      .string();
}

TEST(InstallPathsTest, BuildTreeBesideTheCommandOtherwiseTheInstalledFolders) {
  const std::string installed_lib = InstalledPlugin();
  const std::vector<LayoutCase> cases = {
      {"build tree", {"bin/libtessel.so"}, "bin/libtessel.so", "bin/sample/"},
      {"build tree with an installed library too", {"bin/libtessel.so", installed_lib},
       "bin/libtessel.so", "bin/sample/"},
      {"installed", {installed_lib}, installed_lib, InstalledSamples()},
      // Nothing anywhere: the installed place, which is what the error then names.
      {"nothing", {}, installed_lib, InstalledSamples()},
  };
  for (const LayoutCase& c : cases) {
    const std::string root = MakeScratchDir("layout");
    std::filesystem::create_directories(root + "bin");
    for (const std::string& file : c.files) {
      std::filesystem::create_directories(std::filesystem::path(root + file).parent_path());
      WriteFileText(root + file, "");
    }
    tools::HostLayout layout = tools::FindHostLayout(root + "bin/");
    EXPECT_EQ(layout.plugin, root + c.plugin) << c.name;
    EXPECT_EQ(layout.data_folder, root + c.data_folder) << c.name;
  }
}

TEST(InstallPathsTest, CommandWithoutItsPluginNamesWhereItLooked) {
  // A copy of the command alone, as in an installed tree whose library was removed.
  const std::string root = MakeScratchDir("alone");
  std::filesystem::create_directories(root + "bin");
  std::filesystem::copy_file(ToolPath(), root + "bin/tessel");
  std::filesystem::permissions(root + "bin/tessel", std::filesystem::perms::owner_all);
  const std::string expected = root + InstalledPlugin();
  for (const char* command : {"info", "schema", "group"}) {
    ToolResult run = RunProgram(root + "bin/tessel", {command}, "");
    EXPECT_EQ(run.exit_code, 1) << command;
    EXPECT_EQ(run.err.rfind("tessel: cannot load the plug-in " + expected + ": ", 0), 0u)
        << command << ": " << run.err;
  }
}

}  // namespace
}  // namespace tessel::testing
