// A window view built into the library itself, where the platform has one
// (the Win32 dialogs); elsewhere windows come from a plugin, if at all.
#pragma once

#include "ui/window_plugin_abi.h"

namespace vantrel {

// The built-in view, or null when this build has none.
const VtWindowPlugin *BuiltInWindowView();

}  // namespace vantrel
