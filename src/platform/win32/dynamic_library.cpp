/*
 * Loads a DLL and looks up its exports, one object owning the module until destruction.
 */
#include "platform/dynamic_library.h"

#include "platform/win32/win32.h"

namespace vantrel::platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string &name) {
  const std::wstring wide = win32::FromAnsi(name);
  // FromAnsi also returns empty when the conversion fails.
  if (wide.empty()) return nullptr;
  // No message box for a missing or broken library: the host gets null.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(wide.c_str());
  // The mode is process-wide, so it is restored before either return.
  SetErrorMode(oldMode);
  if (!module) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

// Pointers obtained from Symbol may dangle once the module unloads.
DynamicLibrary::~DynamicLibrary() { FreeLibrary(static_cast<HMODULE>(handle)); }

void *DynamicLibrary::Symbol(const char *name) const {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

}  // namespace vantrel::platform
