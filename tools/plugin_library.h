// Loads the grouping plug-in with dlopen and resolves its exports by name, as any host would.
// The tessel command reaches the plug-in only through this class.
#ifndef TESSEL_TOOLS_PLUGIN_LIBRARY_H_
#define TESSEL_TOOLS_PLUGIN_LIBRARY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "growing_call.h"
#include "tessel/tessel.h"

namespace tessel::tools {

class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the library and resolves every export; false with `*error` set when anything fails
  // ("cannot load the plug-in PATH: reason", or the export it lacks). An export that older
  // builds lack stays null when absent.
  bool Open(const std::string& path, std::string* error);

  int32_t (*GetVersion)() = nullptr;
  PluginInfo* (*Info)(PluginInfo*) = nullptr;
  const char* (*PluginName)() = nullptr;
  const char* (*ProtocolFormat)() = nullptr;
  const char* (*Description)() = nullptr;
  int32_t (*VersionMajor)() = nullptr;
  int32_t (*VersionMinor)() = nullptr;
  IProcessor* (*GetPlugin)() = nullptr;
  bool (*Prepare)(const char*) = nullptr;
  int32_t (*GetSchema)(char*, size_t) = nullptr;
  int32_t (*Process)(int32_t, const char*, char*, size_t) = nullptr;
  int32_t (*PrepareReport)(char*, size_t) = nullptr;  // null: an older plug-in
  // Both null for a plug-in built before traces existed.
  int32_t (*ProcessTraced)(int32_t, const char*, char*, size_t, char*, size_t) = nullptr;
  int32_t (*TraceLength)() = nullptr;

  // Calls an export that follows the buffer contract, growing `buffer` until the whole text
  // fits, and returns the text's length (the text is buffer.data(), NUL-terminated). `Buffer`
  // has data(), size() and resize(n), as std::vector<char> and RawBuffer do.
  template <typename Buffer, typename Call>
  std::size_t CallGrowing(Buffer& buffer, Call call) const {
    return tools::CallGrowing(buffer, call);
  }

 private:
  void* handle_ = nullptr;
};

// The folder of the running executable, with a trailing separator.
std::string ExecutableFolder();

// `folder` with a trailing path separator, as the plug-in's preparation needs it.
std::string WithTrailingSeparator(std::string folder);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_PLUGIN_LIBRARY_H_
