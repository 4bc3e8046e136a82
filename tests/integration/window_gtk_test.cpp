// The GTK view for real, under a private Xvfb: what the widgets show is
// read back from the widget tree through the plugin's test hook, and keys
// go in through the X server's test extension (xdotool), since there is no
// window manager and GTK ignores events sent straight to a window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "gated_link.h"
#include "gtk_dialog_probe.h"
#include "exports/handle.h"
#include "platform/clock.h"
#include "protocol/client.h"
#include "sim_process.h"
#include "ui/window_plugin_abi.h"
#include "vantrel/vantrel.h"
#include "xvfb_server.h"

namespace vantrel::test {
namespace {

void StagePlu(int count) {
  KQ_SetFirstPLU();
  for (int i = 0; i < count; ++i) {
    PluRecord r;
    KQ_InitPLU(&r);
    r.Number = i + 1;
    KQ_SetNextPLU(&r);
  }
}

// One X server for the whole suite: GTK keeps its display connection for
// the life of the process and would end the process if the server went.
class WindowGtk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (XvfbServer::Installed()) xvfb = new XvfbServer;
  }
  static void TearDownTestSuite() {
    delete xvfb;
    xvfb = nullptr;
  }
  void SetUp() override {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    if (RunCommand("sh -c 'command -v xdotool'").empty()) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(xvfb && xvfb->Running());
    setenv("DISPLAY", xvfb->Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    KQ_SetProgressHandler(nullptr, nullptr);
    KQ_ResetDevice();
  }
  void TearDown() override {
    KQ_FreeDevice();
    KQ_SetFirstPLU();
  }
  static XvfbServer *xvfb;
};

XvfbServer *WindowGtk::xvfb = nullptr;

// The X11 window id of a host window, in decimal; empty when none came.
std::string HostWindow(const BackgroundProgram &host) {
  if (!host.Running()) return {};
  const std::string ids = RunCommand("xdotool search --sync --name '^HostWindow$'");
  return ids.substr(0, ids.find('\n'));
}

TEST_F(WindowGtk, RunningDialogShowsItsRowsWarnsOnEscapeAndStaysUntilClosed) {
  BackgroundProgram host({"xmessage", "-title", "HostWindow", "host"});
  const std::string hostId = HostWindow(host);
  ASSERT_FALSE(hostId.empty()) << "no host window";
  SimProcess sim;
  KQ_Link *scale = KQ_Connect(sim.Address().c_str(), 2000, 5000, 0, 1024, 0);
  ASSERT_NE(scale, nullptr);
  auto *gated = new GatedLink;
  KQ_AddDevice(scale);
  KQ_AddDevice(ToHandle(gated));
  StagePlu(8);
  const unsigned long parent = std::stoul(hostId);
  auto run = std::async(std::launch::async, [parent] {
    return KQ_SetPLU_Window(reinterpret_cast<void *>(parent), 0);
  });

  std::string shown = DescribeWhen("row=unknown||1 / 8 (12%)");
  EXPECT_NE(shown.find("title=Download PLU\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("modal=1\ndeletable=0\ngrid=both\n"
                       "column=Address|150\ncolumn=Name|150\ncolumn=Progress|150\n"
                       "row=" + sim.Address() + "|vantrel-sim-SIM-1|8 / 8 (100%), Done\n"),
            std::string::npos)
      << shown;

  // parentWindow is the host's X11 window: the dialog stays above it.
  const std::string dialogId = RunCommand("xdotool search --name '^Download PLU$'");
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", parent);
  EXPECT_NE(RunCommand("xprop -id " + dialogId.substr(0, dialogId.find('\n')) +
                       " WM_TRANSIENT_FOR")
                .find(hex),
            std::string::npos);

  PressKey("Download PLU", "Escape");
  DescribeWhen("warning=Operation still in progress|Vantrel\n");
  PressKey("Vantrel", "Return");
  shown = DescribeWhen("visible=1");
  EXPECT_EQ(shown.find("warning="), std::string::npos) << shown;

  gated->Open();
  shown = DescribeWhen("row=unknown||8 / 8 (100%), Done\n");
  EXPECT_NE(shown.find("deletable=1"), std::string::npos) << shown;
  // Without auto-close the finished dialog waits for the user.
  EXPECT_EQ(run.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  mkdir(VANTREL_BUILD_DIR "/artifacts", 0755);
  const VtWindowPlugin *plugin = LoadedPlugin();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->testSaveImage(VANTREL_BUILD_DIR "/artifacts/progress.png", 5000), 1);

  PressKey("Download PLU", "Escape");
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(run.get(), 1);
}

TEST_F(WindowGtk, AutoCloseEndsTheRunByItself) {
  SimProcess sim({"--count", "2"});
  for (std::size_t i = 0; i < 2; ++i) {
    KQ_AddDevice(KQ_Connect(sim.Address(i).c_str(), 2000, 5000, 0, 1024, 0));
  }
  ASSERT_EQ(KQ_DeviceCount(), 2);
  StagePlu(3);
  auto run = std::async(std::launch::async, [] { return KQ_SetPLU_Window(nullptr, 1); });
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.get(), 1);
}

}  // namespace
}  // namespace vantrel::test
