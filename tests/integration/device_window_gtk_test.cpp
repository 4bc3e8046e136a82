// The device list window in the GTK view, under a private Xvfb: with
// nothing to find and close rule 0 it stays, shows that the search is over,
// and closes on Escape; Vantrel_TxList then returns without sending.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "command_file_folder.h"
#include "platform/clock.h"
#include "ui/window_plugin_abi.h"
#include "vantrel/vantrel.h"
#include "xvfb_server.h"

namespace vantrel::test {
namespace {

const VtWindowPlugin *LoadedPlugin() {
  void *library = dlopen(VANTREL_BUILD_DIR "/libvantrel-gtk.so", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return nullptr;
  auto entry = reinterpret_cast<VtWindowPluginEntry>(dlsym(library, VANTREL_WINDOW_PLUGIN_SYMBOL));
  return entry ? entry() : nullptr;
}

// What the running dialog shows, once it holds text; empty on time-out.
std::string DescribeWhen(const std::string &text, int timeoutMs = 10000) {
  const int64_t deadline = platform::MonotonicMs() + timeoutMs;
  std::string last;
  while (platform::MonotonicMs() < deadline) {
    const VtWindowPlugin *plugin = LoadedPlugin();
    char buffer[8192];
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

TEST(DeviceWindowGtk, NothingFoundStaysOpenUntilEscape) {
  if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  if (RunCommand("sh -c 'command -v xdotool'").empty()) GTEST_SKIP() << "xdotool is not installed";
  XvfbServer xvfb;
  ASSERT_TRUE(xvfb.Running());
  setenv("DISPLAY", xvfb.Display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  CommandFileFolder folder;
  folder.Settings("TCPList=\nUDPSearch=0\nAutoClose=0\n");
  folder.Write("VantrelT.txt", "PLU\t1\n");

  auto run = std::async(std::launch::async, [] { return Vantrel_TxList(nullptr, nullptr); });
  std::string shown = DescribeWhen("row= ||Device searching finish\n");
  EXPECT_NE(shown.find("title=Device searching finish\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("deletable=1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("column=Address|150\ncolumn=Name|150\ncolumn=Progress|150\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(run.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

  const std::string id = RunCommand("xdotool search --name '^Device searching finish$'");
  ASSERT_FALSE(id.empty());
  RunCommand("xdotool windowfocus --sync " + id.substr(0, id.find('\n')));
  RunCommand("xdotool key Escape");
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(run.get(), 0);
  EXPECT_EQ(KQ_DeviceCount(), 0);
}

}  // namespace
}  // namespace vantrel::test
