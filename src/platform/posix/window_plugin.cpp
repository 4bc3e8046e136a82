#include "platform/window_plugin.h"

#include <dlfcn.h>

#include <cstdlib>

namespace vantrel::platform {

namespace {
bool Named(const char *variable) {
  const char *value = std::getenv(variable);
  return value && *value;
}
}  // namespace

bool DisplayAvailable() { return Named("DISPLAY") || Named("WAYLAND_DISPLAY"); }

// Not a DynamicLibrary: that one closes with its owner, and the handle here
// is dropped on purpose so that nothing can ever close it. Only an
// absolute path is taken: a relative one would name a file in whatever
// folder the host happens to be in.
void *LoadPluginSymbol(const std::string &path, const char *symbol) {
  if (!path.starts_with('/')) return nullptr;
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  return dlsym(library, symbol);
}

std::string FolderOf(const std::string &path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string WindowPluginPath(const std::string &folder) { return folder + "/libvantrel-gtk.so"; }

void *ActiveWindowOfThisThread() { return nullptr; }

}  // namespace vantrel::platform
