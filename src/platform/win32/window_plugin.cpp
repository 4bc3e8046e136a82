#include "platform/window_plugin.h"

#include "platform/win32/win32.h"

namespace vantrel::platform {

// The Win32 windows are not built yet: every window run goes headless or to
// the host's progress handler.
bool DisplayAvailable() { return false; }

void *LoadPluginSymbol(const std::string & /*path*/, const char * /*symbol*/) { return nullptr; }

std::string FolderOf(const std::string &path) {
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  // "C:\" keeps its separator: "C:" alone names the drive's current folder.
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string WindowPluginPath(const std::string &folder) { return folder; }

}  // namespace vantrel::platform
