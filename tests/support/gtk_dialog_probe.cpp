/*
 * Finds the window plugin already loaded in this process, polls its description of the running
 * dialog until an expected text shows up, and sends keys from outside through xdotool.
 */
#include "gtk_dialog_probe.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "xvfb_server.h"

namespace vantrel::test {

const VtWindowPlugin *LoadedPlugin() {
  // RTLD_NOLOAD yields a handle only when the library is already resident, so asking never loads
  // the plugin itself.
  void *library = dlopen(VANTREL_BUILD_DIR "/libvantrel-gtk.so", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return nullptr;
  auto entry = reinterpret_cast<VtWindowPluginEntry>(dlsym(library, VANTREL_WINDOW_PLUGIN_SYMBOL));
  return entry ? entry() : nullptr;
}

std::string DescribeWhen(const std::string &text, int timeoutMs) {
  const int64_t deadline = platform::MonotonicMs() + timeoutMs;
  std::string last;
  while (platform::MonotonicMs() < deadline) {
    // Looked up again on each pass, since the plugin may be loaded only after the wait has begun.
    const VtWindowPlugin *plugin = LoadedPlugin();
    char buffer[32768];
    if (plugin && plugin->testDescribe(buffer, sizeof buffer, 1000)) {
      last = buffer;
      if (last.find(text) != std::string::npos) return last;
    }
    // Polls the widget tree, which has no change notification.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "no \"" << text << "\" in:\n" << last;
  return {};
}

void PressKey(const std::string &windowName, const std::string &key) {
  const std::string id = RunCommand("xdotool search --name '^" + windowName + "$'");
  ASSERT_FALSE(id.empty()) << windowName;
  // The search prints one window id per line; the first match gets the focus.
  RunCommand("xdotool windowfocus --sync " + id.substr(0, id.find('\n')));
  RunCommand("xdotool key " + key);
}

}  // namespace vantrel::test
