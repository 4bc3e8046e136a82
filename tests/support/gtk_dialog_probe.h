// Reading back and driving a dialog of the GTK plugin in tests under Xvfb.
#pragma once

#include <string>

#include "ui/window_plugin_abi.h"

namespace vantrel::test {

// The window plugin if this process has loaded it, else null.
const VtWindowPlugin *LoadedPlugin();

// What the running dialog shows (the plugin's widget-tree description), once
// it holds text; adds a test failure and returns empty after timeoutMs.
std::string DescribeWhen(const std::string &text, int timeoutMs = 10000);

// Focuses the window of that exact name and sends a key through the X
// server's test extension: with no window manager GTK ignores events sent
// straight to a window.
void PressKey(const std::string &windowName, const std::string &key);

}  // namespace vantrel::test
