#include "install_paths.h"

#include <unistd.h>

#include <filesystem>

#include "plugin_library.h"

// The build fills these in from the install folders it was configured with; the defaults are
// the usual layout, for a compiler run outside the build.
#ifndef TESSEL_LIBDIR_FROM_BINDIR
#define TESSEL_LIBDIR_FROM_BINDIR "../lib"
#endif
#ifndef TESSEL_DATADIR_FROM_BINDIR
#define TESSEL_DATADIR_FROM_BINDIR "../share/tessel"
#endif
#ifndef TESSEL_PLUGIN_SONAME
#define TESSEL_PLUGIN_SONAME "libtessel.so.1"
#endif

namespace tessel::tools {
namespace {

// The command's folder is a real path (/proc/self/exe resolves links), so removing ".." by
// text gives the folder the system would reach, and error messages name a plain path.
std::string Tidy(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace

HostLayout FindHostLayout(const std::string& command_folder) {
  const std::string beside = command_folder + "libtessel.so";
  if (access(beside.c_str(), F_OK) == 0) return {beside, command_folder + "sample/"};
  // Installed, the command loads the library by its SONAME file, which the runtime package
  // carries; the bare libtessel.so link is only there for linking against.
  return {Tidy(command_folder + TESSEL_LIBDIR_FROM_BINDIR "/" TESSEL_PLUGIN_SONAME),
          Tidy(command_folder + TESSEL_DATADIR_FROM_BINDIR "/sample/")};
}

std::string DefaultPluginPath() { return FindHostLayout(ExecutableFolder()).plugin; }

std::string DefaultDataFolder() { return FindHostLayout(ExecutableFolder()).data_folder; }

}  // namespace tessel::tools
