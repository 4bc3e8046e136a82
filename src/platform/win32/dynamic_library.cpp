#include "platform/dynamic_library.h"

#include "platform/win32/win32.h"

namespace vantrel::platform {

namespace {

bool IsAbsolute(const std::wstring &path) {
  return path.starts_with(L"\\\\") ||
         (path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/'));
}

}  // namespace

// The plain search of LoadLibraryW begins with the host's current folder
// and ends with PATH, so a planted file of the name would run its DllMain
// inside the host. Only the system folder and the host program's own
// folder (where a private copy may sit beside it) are searched here, for
// the library and for what it loads in turn. Windows without these search
// flags (before the 2011 loader update) refuses the call: the library is
// then not loaded at all rather than from anywhere.
std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string &name) {
  const std::wstring wide = win32::FromAnsi(name);
  if (wide.empty()) return nullptr;
  const bool bare = wide.find_first_of(L"\\/:") == std::wstring::npos;
  if (!bare && !IsAbsolute(wide)) return nullptr;
  // No message box for a missing or broken library: the host gets null.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExW(
      wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  SetErrorMode(oldMode);
  if (!module) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

DynamicLibrary::~DynamicLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void *DynamicLibrary::Symbol(const char *name) const {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace vantrel::platform
