/*
 * Wraps dlopen so that the returned object owns the library; addresses from Symbol must not be
 * used after it is destroyed.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace vantrel::platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string &name) {
  // RTLD_NOW makes unresolved functions fail here, not at first call.
  void *handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle); }

void *DynamicLibrary::Symbol(const char *name) const { return dlsym(handle, name); }

}  // namespace vantrel::platform
