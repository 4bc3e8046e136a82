#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace vantrel::platform {

// A bare name goes through the loader's search (LD_LIBRARY_PATH, the
// cache, the system folders), which never looks in the current folder on
// its own; a path with a slash is taken as it stands, so only an absolute
// one is.
std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string &name) {
  if (name.find('/') != std::string::npos && !name.starts_with('/')) return nullptr;
  void *handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

void *DynamicLibrary::Symbol(const char *name) const { return dlsym(handle_, name); }

}  // namespace vantrel::platform
