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
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gated_link.h"
#include "eighteen_scales.h"
#include "gtk_dialog_probe.h"
#include "exports/handle.h"
#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/socket.h"
#include "ui/failure_reason.h"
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
    if (RunCommand("sh -c 'command -v xdotool'").empty())
      GTEST_SKIP() << "xdotool is not installed";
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
  auto run = std::async(std::launch::async,
                        [parent] { return KQ_SetPLU_Window(reinterpret_cast<void *>(parent), 0); });

  std::string shown = DescribeWhen("row=unknown||1 / 8 (12%)");
  EXPECT_NE(shown.find("title=Download PLU\n"), std::string::npos) << shown;
  // The running row's bar is filled as far as its count, with no mark yet.
  shown = DescribeWhen("state=1|running|12||\n");
  EXPECT_NE(shown.find("state=0|done|100|mark|\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("modal=1\ndeletable=0\ngrid=both\n"
                       "column=Address|150\ncolumn=Name|150\ncolumn=Progress|150\n"
                       "row=" +
                       sim.Address() + "|vantrel-sim-SIM-1|8 / 8 (100%), Done\n"),
            std::string::npos)
      << shown;

  // parentWindow is the host's X11 window: the dialog stays above it.
  const std::string dialogId = RunCommand("xdotool search --name '^Download PLU$'");
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", parent);
  EXPECT_NE(RunCommand("xprop -id " + dialogId.substr(0, dialogId.find('\n')) + " WM_TRANSIENT_FOR")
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

// The lines of a description that begin with key, each without it.
std::vector<std::string> Lines(const std::string &shown, const std::string &key) {
  std::vector<std::string> out;
  std::istringstream in(shown);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key)) out.push_back(line.substr(key.size()));
  }
  return out;
}

std::string Value(const std::string &shown, const std::string &key) {
  const std::vector<std::string> lines = Lines(shown, key + "=");
  return lines.empty() ? std::string() : lines.front();
}

// A check that stops the test early would leave the window waiting for
// the user, and the run with it: the window is closed on the way out.
class ClosedAtTheEnd {
 public:
  ClosedAtTheEnd(std::string caption, std::future<int> &run)
      : caption_(std::move(caption)), run_(run) {}
  ~ClosedAtTheEnd() {
    for (int i = 0; i < 50 && run_.valid() &&
                    run_.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready;
         ++i) {
      RunCommand("xdotool search --name '^" + caption_ + "$' key --window %1 Escape");
    }
  }
  ClosedAtTheEnd(const ClosedAtTheEnd &) = delete;
  ClosedAtTheEnd &operator=(const ClosedAtTheEnd &) = delete;

 private:
  std::string caption_;
  std::future<int> &run_;
};

// "VALUE/UPPER/PAGE": every row is in view when nothing is scrolled away
// and the rows take no more than the list's height.
bool AllRowsInView(const std::string &scroll) {
  int value = -1, upper = 0, page = 0;
  return std::sscanf(scroll.c_str(), "%d/%d/%d", &value, &upper, &page) == 3 && value == 0 &&
         upper <= page;
}

// Eighteen scales, two of which close as the run starts and one that
// stops answering after its information was read, so that it never
// confirms the download: while the others are through, that row runs on
// with a full bar; then the cells read as they always did, the failed rows
// carry their mark and their reason as tooltip ("the scale did not
// confirm", or the system's text for the error), all rows fit the window,
// a summary line ends the run, and the list follows the window when it is
// sized.
TEST_F(WindowGtk, EighteenScalesShowBarsFailedRowsWithReasonsAndASummary) {
  EighteenScales scales;
  StagePlu(8);
  auto run = std::async(std::launch::async, [] { return KQ_SetPLU_Window(nullptr, 0); });
  ClosedAtTheEnd closer("Download PLU", run);
  mkdir(VANTREL_BUILD_DIR "/artifacts", 0755);
  std::string shown = DescribeWhen("state=12|running|100||\n");
  const VtWindowPlugin *plugin = LoadedPlugin();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->testSaveImage(VANTREL_BUILD_DIR "/artifacts/progress-18-running.png", 5000), 1);
  shown = DescribeWhen("summary=15 of 18 scales done, 3 failed\n", 20000);

  const std::vector<std::string> rows = Lines(shown, "row=");
  ASSERT_EQ(rows.size(), 18U) << shown;
  for (int row = 0; row < 18; ++row) {
    EXPECT_EQ(scales.CheckCells(row, rows[static_cast<std::size_t>(row)]), "") << row;
  }
  std::vector<std::string> tooltips(18);
  const std::vector<std::string> states = Lines(shown, "state=");
  ASSERT_EQ(states.size(), 18U) << shown;
  for (std::size_t row = 0; row < 18; ++row) {
    const std::string prefix = std::to_string(row) + "|";
    if (EighteenScales::Fails(static_cast<int>(row))) {
      // Failed, a bar as far as the row got (none before its first count),
      // the error mark, and a reason.
      const std::regex failedState(R"(^\d+\|failed\|(\d+|-)\|mark\|(.+)$)");
      std::smatch match;
      EXPECT_TRUE(states[row].starts_with(prefix)) << states[row];
      ASSERT_TRUE(std::regex_match(states[row], match, failedState)) << states[row];
      tooltips[row] = match[2];
    } else {
      EXPECT_EQ(states[row], prefix + "done|100|mark|");
    }
  }
  // The window is tall enough for all eighteen rows once it has measured
  // them, which it does on the screen.
  shown = DescribeWhen("scrollbar=0\n");
  EXPECT_TRUE(AllRowsInView(Value(shown, "scroll"))) << shown;
  EXPECT_EQ(plugin->testSaveImage(VANTREL_BUILD_DIR "/artifacts/progress-18.png", 5000), 1);

  // Sized by hand, smaller than its rows: the list and its last column
  // follow the window, and a scroll bar shows what is out of view.
  const std::string id = RunCommand("xdotool search --name '^Download PLU$'");
  ASSERT_FALSE(id.empty());
  RunCommand("xdotool windowsize " + id.substr(0, id.find('\n')) + " 640 300");
  shown = DescribeWhen("window=640x300\n");
  int listWidth = 0, listHeight = 0;
  ASSERT_EQ(std::sscanf(Value(shown, "list").c_str(), "%dx%d", &listWidth, &listHeight), 2);
  EXPECT_EQ(listWidth, 640);
  EXPECT_GT(listHeight, 200);
  EXPECT_LT(listHeight, 300);
  EXPECT_GE(std::stoi(Value(shown, "lastwidth")), 640 - 300 - 40) << shown;
  EXPECT_FALSE(AllRowsInView(Value(shown, "scroll"))) << shown;
  EXPECT_EQ(Value(shown, "scrollbar"), "1");
  EXPECT_EQ(plugin->testSaveImage(VANTREL_BUILD_DIR "/artifacts/progress-18-sized.png", 5000), 1);

  PressKey("Download PLU", "Escape");
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(run.get(), 1);
  // Each reason is the one for the error the host reads: the system's
  // text for it (a scale that closed in order may leave none), and for the
  // scale that kept the download without a word, that it did not confirm.
  EXPECT_EQ(tooltips[EighteenScales::kStalled], "the scale did not confirm");
  EXPECT_EQ(KQ_GetDeviceError(EighteenScales::kStalled), platform::TimedOutError());
  for (int row : EighteenScales::ClosingRows()) {
    EXPECT_EQ(KQ_GetDeviceResult(row), 0);
    const int error = KQ_GetDeviceError(row);
    EXPECT_EQ(tooltips[static_cast<std::size_t>(row)], FailureReason({error, false, true})) << row;
    if (error != 0) {
      EXPECT_EQ(tooltips[static_cast<std::size_t>(row)], platform::ErrorText(error));
    }
  }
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
