#include "ui/gtk_loader.h"

#include <mutex>

#include "platform/self_path.h"
#include "platform/window_plugin.h"

namespace vantrel {

namespace {

const VtWindowPlugin *LoadAndStart() {
  const std::string path =
      platform::WindowPluginPath(platform::FolderOf(platform::OwnModulePath()));
  auto entry = reinterpret_cast<VtWindowPluginEntry>(
      platform::LoadPluginSymbol(path, VANTREL_WINDOW_PLUGIN_SYMBOL));
  if (!entry) return nullptr;
  const VtWindowPlugin *plugin = entry();
  if (!plugin || plugin->abiVersion != VANTREL_WINDOW_PLUGIN_ABI ||
      plugin->size < sizeof(VtWindowPlugin)) {
    return nullptr;
  }
  return plugin->start() ? plugin : nullptr;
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
