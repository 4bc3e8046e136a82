// A libusb0.dll that anyone could leave in a folder: it does nothing but
// leave a marker file beside itself the moment it is loaded, so that a
// test sees whether a host ran its code.
#include <windows.h>

#include <string>

namespace {

void LeaveMarker(HINSTANCE self) {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return;
  path.resize(n);
  path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"planted-marker.txt";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, "loaded", 6, &written, nullptr);
  CloseHandle(file);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) LeaveMarker(self);
  return TRUE;
}
