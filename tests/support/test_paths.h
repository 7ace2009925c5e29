// Where the tests find the built plug-in, the tessel command and the enciphered sample tables.
#ifndef TESSEL_TESTS_SUPPORT_TEST_PATHS_H_
#define TESSEL_TESTS_SUPPORT_TEST_PATHS_H_

#include <string>

namespace tessel::testing {

inline std::string BuildDir() { return TESSEL_BUILD_DIR; }
inline std::string SourceDir() { return TESSEL_SOURCE_DIR; }
inline std::string PluginPath() { return BuildDir() + "/libtessel.so"; }
inline std::string ToolPath() { return BuildDir() + "/tessel"; }
// With the trailing separator the plug-in's preparation needs.
inline std::string SampleDataDir() { return BuildDir() + "/sample/"; }
// The sample grown to a real year's size (bench/make_tables.cc).
inline std::string RealSizeDataDir() { return BuildDir() + "/realsize/"; }

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_SUPPORT_TEST_PATHS_H_
