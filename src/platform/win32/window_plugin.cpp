#include "platform/window_plugin.h"

#include "platform/win32/win32.h"

namespace vantrel::platform {

// A desktop the library's windows can appear on: the window station of an
// interactive session. A service's has none. Whether a window can really
// be made is tried by the view's start.
bool DisplayAvailable() {
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  HWINSTA station = GetProcessWindowStation();
  if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) {
    return false;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// Windows has its dialogs built into the library; there is no plugin file.
void *LoadPluginSymbol(const std::string & /*path*/, const char * /*symbol*/) { return nullptr; }

std::string FolderOf(const std::string &path) {
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  // "C:\" keeps its separator: "C:" alone names the drive's current folder.
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string WindowPluginPath(const std::string &folder) { return folder; }

void *ActiveWindowOfThisThread() { return GetActiveWindow(); }

}  // namespace vantrel::platform
