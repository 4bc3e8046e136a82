// The device list window in the GTK view, under a private Xvfb: with
// nothing to find and close rule 0 it stays, shows that the search is over,
// and closes on Escape; Vantrel_TxList then returns without sending.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "command_file_folder.h"
#include "gtk_dialog_probe.h"
#include "platform/clock.h"
#include "ui/window_plugin_abi.h"
#include "vantrel/vantrel.h"
#include "xvfb_server.h"

namespace vantrel::test {
namespace {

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

  PressKey("Device searching finish", "Escape");
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(run.get(), 0);
  EXPECT_EQ(KQ_DeviceCount(), 0);
}

}  // namespace
}  // namespace vantrel::test
