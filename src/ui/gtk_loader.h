// Finds the GTK window plugin beside the library and starts it, once per
// process, only when a display is there. The core never links GTK itself.
#pragma once

#include "ui/window_plugin_abi.h"

namespace vantrel {

// The started plugin, or null (no display, no plugin file, a plugin of
// another interface version, or a display the toolkit cannot open).
const VtWindowPlugin *WindowPlugin();

}  // namespace vantrel
