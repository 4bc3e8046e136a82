// A window plugin that only says when the core touches it: "plugin entry"
// when the core reads its table, "plugin start" when the core starts it.
// start then fails, as with a display that cannot be opened, so the run
// goes on headless. Built with the current interface number, with an older
// one (FAKE_PLUGIN_ABI), and with the current number but a table that ends
// before the optional entries or too early (FAKE_PLUGIN_SIZE).
#include <cstdio>

#include "ui/window_plugin_abi.h"

#ifndef FAKE_PLUGIN_SIZE
#define FAKE_PLUGIN_SIZE sizeof(VtWindowPlugin)
#endif

namespace {

int Start() {
  std::puts("plugin start");
  std::fflush(stdout);
  return 0;
}

VtWindowPlugin MakePlugin() {
  VtWindowPlugin plugin{};
  plugin.abiVersion = FAKE_PLUGIN_ABI;
  plugin.size = static_cast<uint32_t>(FAKE_PLUGIN_SIZE);
  plugin.start = Start;
  return plugin;
}

const VtWindowPlugin kPlugin = MakePlugin();

}  // namespace

extern "C" __attribute__((visibility("default"))) const VtWindowPlugin *vantrel_window_plugin(
    void) {
  std::puts("plugin entry");
  std::fflush(stdout);
  return &kPlugin;
}
