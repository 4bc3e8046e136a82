#include "platform/self_path.h"

#include "platform/win32/win32.h"

namespace vantrel::platform {

namespace {

HMODULE OwnModule() {
  HMODULE module = nullptr;
  static const char anchor = 0;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&anchor), &module);
  return module;
}

std::wstring WidePath(HMODULE module) {
  // Paths may be longer than MAX_PATH; the call says so by filling the
  // buffer completely.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

// Every file beside the library is opened through the narrow, ANSI code
// page interface, like the paths the host passes. A folder whose name the
// ANSI code page cannot write is reached through its short (8.3) form,
// which is plain ASCII.
std::string FindOwnModulePath() {
  const std::wstring wide = WidePath(OwnModule());
  if (wide.empty()) return {};
  std::string ansi = win32::ToAnsiExactly(wide);
  if (!ansi.empty()) return ansi;
  std::wstring shortPath(wide.size() + 1, L'\0');
  const DWORD n =
      GetShortPathNameW(wide.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
  if (n == 0 || n >= shortPath.size()) return {};
  shortPath.resize(n);
  return win32::ToAnsiExactly(shortPath);
}

}  // namespace

std::string OwnModulePath() {
  static const std::string path = FindOwnModulePath();
  return path;
}

}  // namespace vantrel::platform
