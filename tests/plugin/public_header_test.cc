// The public header is written for C hosts as well as C++ ones: it must compile on its own as
// strict C, where bool is not a keyword. The test runs the system's C compiler on a tiny host.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/test_paths.h"

namespace {

TEST(PublicHeaderTest, CompilesAsStrictC) {
  if (std::system("cc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no C compiler";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tessel_header_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path source = dir / "host.c";
  std::ofstream(source) << "#include \"tessel/tessel.h\"\n"
                           "int main(void) {\n"
                           "  PluginInfo info;\n"
                           "  IProcessor* processor = GetPlugin();\n"
                           "  char buffer[256];\n"
                           "  bool ready = CS_Prepare(\"tables/\");\n"
                           "  (void)processor;\n"
                           "  return Info(&info) && ready && CS_GetSchema(buffer, sizeof buffer) &&\n"
                           "         CS_Process(0, \"{}\", buffer, sizeof buffer) ? 0 : 1;\n"
                           "}\n";
  const std::string command = "cc -std=c99 -pedantic -Wall -Wextra -Werror -fsyntax-only -I" +
                              tessel::testing::SourceDir() + "/include " + source.string() +
                              " 2>&1";
  const int status = std::system(command.c_str());
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0) << command;
}

}  // namespace
