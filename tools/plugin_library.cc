#include "plugin_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace tessel::tools {

namespace {

template <typename Fn>
bool Resolve(void* handle, const char* name, Fn* fn, std::string* error) {
  void* symbol = dlsym(handle, name);
  if (!symbol) {
    *error = std::string("the plug-in does not export ") + name;
    return false;
  }
  *fn = reinterpret_cast<Fn>(symbol);
  return true;
}

}  // namespace

PluginLibrary::~PluginLibrary() {
  if (handle_) dlclose(handle_);
}

bool PluginLibrary::Open(const std::string& path, std::string* error) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    *error = "cannot load the plug-in " + path + (why ? std::string(": ") + why : std::string());
    return false;
  }
  PrepareReport = reinterpret_cast<int32_t (*)(char*, size_t)>(dlsym(handle_, "CS_PrepareReport"));
  using TracedFn = int32_t (*)(int32_t, const char*, char*, size_t, char*, size_t);
  ProcessTraced = reinterpret_cast<TracedFn>(dlsym(handle_, "CS_ProcessTraced"));
  TraceLength = reinterpret_cast<int32_t (*)()>(dlsym(handle_, "CS_TraceLength"));
  return Resolve(handle_, "GetVersion", &GetVersion, error) &&
         Resolve(handle_, "Info", &Info, error) &&
         Resolve(handle_, "CS_PluginName", &PluginName, error) &&
         Resolve(handle_, "CS_ProtocolFormat", &ProtocolFormat, error) &&
         Resolve(handle_, "CS_Description", &Description, error) &&
         Resolve(handle_, "CS_VersionMjr", &VersionMajor, error) &&
         Resolve(handle_, "CS_VersionMnr", &VersionMinor, error) &&
         Resolve(handle_, "GetPlugin", &GetPlugin, error) &&
         Resolve(handle_, "CS_Prepare", &Prepare, error) &&
         Resolve(handle_, "CS_GetSchema", &GetSchema, error) &&
         Resolve(handle_, "CS_Process", &Process, error);
}

std::string ExecutableFolder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return "./";
  std::string text(path, static_cast<std::size_t>(n));
  std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? "./" : text.substr(0, slash + 1);
}

std::string WithTrailingSeparator(std::string folder) {
  if (folder.empty()) return "./";
  if (folder.back() != '/') folder.push_back('/');
  return folder;
}

}  // namespace tessel::tools
