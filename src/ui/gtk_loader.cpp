#include "ui/gtk_loader.h"

#include <mutex>
#include <string>

#include "platform/self_path.h"
#include "platform/window_plugin.h"
#include "ui/builtin_view.h"
#include "vantrel/version.h"

namespace vantrel {

namespace {

// An installed core keeps its plugin in a folder of its own, named with the
// interface version, so that plugins of other major versions are never in
// reach; a build tree keeps it beside the library.
constexpr const char *kPluginFolder = "vantrel-" VANTREL_VERSION_STR(VANTREL_VERSION_MAJOR);

// A plugin built for another table shape is refused before anything in it
// runs but its entry point, and the run goes headless. One of this version
// with a shorter table (made before the optional entries) is taken.
const VtWindowPlugin *LoadAt(const std::string &path) {
  auto entry = reinterpret_cast<VtWindowPluginEntry>(
      platform::LoadPluginSymbol(path, VANTREL_WINDOW_PLUGIN_SYMBOL));
  if (!entry) return nullptr;
  const VtWindowPlugin *plugin = entry();
  if (!plugin || plugin->abiVersion != VANTREL_WINDOW_PLUGIN_ABI ||
      plugin->size < VANTREL_WINDOW_PLUGIN_MIN_SIZE) {
    return nullptr;
  }
  return plugin;
}

const VtWindowPlugin *LoadAndStart() {
  if (const VtWindowPlugin *builtIn = BuiltInWindowView()) {
    return builtIn->start() ? builtIn : nullptr;
  }
  // Without the library's own path there is no folder to look in; the
  // current one is not it.
  const std::string self = platform::OwnModulePath();
  if (self.empty()) return nullptr;
  const std::string folder = platform::FolderOf(self);
  for (const std::string &path : {platform::WindowPluginPath(folder + "/" + kPluginFolder),
                                  platform::WindowPluginPath(folder)}) {
    if (const VtWindowPlugin *plugin = LoadAt(path)) return plugin->start() ? plugin : nullptr;
  }
  return nullptr;
}

}  // namespace

const VtWindowPlugin *WindowPlugin() {
  if (!platform::DisplayAvailable()) return nullptr;
  // Tried once: a display that could not be opened, or a missing plugin,
  // stays that way for the process, and every run then goes headless.
  static std::once_flag once;
  static const VtWindowPlugin *plugin = nullptr;
  std::call_once(once, [] { plugin = LoadAndStart(); });
  return plugin;
}

}  // namespace vantrel
