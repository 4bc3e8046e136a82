// The Win32 device list window of Vantrel_TxList for real, under Wine on an
// X server: made from its own dialog resource, owned by the host's active
// window, its caption, columns, rows and Close read back through window
// messages while the worker connects the named scales (on loopback; the
// settings turn the network search off), and a picture of it in the logs.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "command_file_folder.h"
#include "platform/socket.h"
#include "sim_process.h"
#include "tcp_peer.h"
#include "ui/win32/dialog_ids.h"
#include "vantrel/vantrel.h"
#include "win_window_probe.h"

namespace vantrel::test {
namespace {

const std::string kHeader = "header=Address|Name|Progress\n";
const std::string kHandshake = "UPL\tINF\t\r\nUPL\tEND\t\r\n";

// A scale that takes the connection but holds its answer to the first
// information request until the test opens the gate, so that the window is
// reliably still connecting; then it serves as a command-file scale and
// keeps every byte it received.
class GatedScale {
 public:
  GatedScale() : listener_(platform::Socket::ListenTcp({platform::kLoopback, 0}, 4)) {
    platform::Endpoint local;
    if (listener_.LocalName(local)) port_ = local.port;
    thread_ = std::thread([this] {
      // A window that takes its time to come up under Wine still finds it.
      platform::Socket accepted = listener_.Accept(20000);
      if (!accepted.Valid()) {
        wire_.set_value("no connection");
        return;
      }
      PeerConnection scale(std::move(accepted));
      {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
      }
      wire_.set_value(ServeAsScale(scale));
    });
  }
  ~GatedScale() {
    Open();
    thread_.join();
  }
  GatedScale(const GatedScale &) = delete;
  GatedScale &operator=(const GatedScale &) = delete;

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  std::string Wire() {
    auto got = wire_.get_future();
    return got.wait_for(std::chrono::seconds(20)) == std::future_status::ready ? got.get() : "";
  }

 private:
  platform::Socket listener_;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
  std::promise<std::string> wire_;
  std::thread thread_;
};

// Vantrel_TxList on a thread of its own whose active window is a host
// window, as in a host program; the window tells its handle first.
struct HostRun {
  std::promise<HWND> hostMade;
  std::future<int> result;
  HWND host = nullptr;

  HostRun(std::string list, std::string file) {
    result = std::async(std::launch::async, [this, list, file] {
      HWND h = MakeHost();
      SetActiveWindow(h);
      hostMade.set_value(h);
      const int r = Vantrel_TxList(list.empty() ? nullptr : list.c_str(), file.c_str());
      DestroyWindow(h);
      return r;
    });
    host = hostMade.get_future().get();
  }
  // A failed check can leave a window waiting for the user: it is closed
  // here, so that the failure is reported, not the program's time-out.
  ~HostRun() {
    for (int i = 0; i < 300 && result.valid() &&
                    result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
         ++i) {
      for (const wchar_t *caption : {L"Device searching...", L"Device searching finish"}) {
        if (HWND w = FindWindowW(L"#32770", caption)) PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
      }
    }
  }
  HostRun(const HostRun &) = delete;
  HostRun &operator=(const HostRun &) = delete;
};

// The columns as they were made, the last one taking what is left of the
// list's width, so that no empty column follows it.
std::string ColumnsFillingTheList(HWND dialog) {
  RECT client{};
  GetClientRect(GetDlgItem(dialog, VANTREL_IDC_LIST), &client);
  return "Address/150/left|Name/150/left|Progress/" + std::to_string(client.right - 300) + "/left";
}

HWND FindDialog(const wchar_t *caption) {
  HWND dialog = nullptr;
  WaitFor([&] { return (dialog = FindWindowW(L"#32770", caption)) != nullptr; });
  return dialog;
}

INT_PTR ResourceOf(HWND window) {
  return reinterpret_cast<INT_PTR>(GetPropW(window, VANTREL_DIALOG_PROP));
}

class DeviceListWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    KQ_SetProgressHandler(nullptr, nullptr);
    KQ_ResetDevice();
  }
  void TearDown() override { KQ_FreeDevice(); }
};

// The whole run: rows while connecting, the finished window that waits for
// the user under AutoClose=-1, its Close, then the send to the scales found.
TEST_F(DeviceListWin32, ConnectsTheNamedScalesAndWaitsForCloseThenSends) {
  CommandFileFolder folder;
  folder.Settings("UDPSearch=0\nAutoClose=-1\n");
  folder.Write("items.txt", "PLU\t7\t700\tMilk\nPLU\t8\t800\tTea\n");
  SimProcess sim;
  const std::string refused = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
  GatedScale gated;
  HostRun run("@" + refused + "@" + sim.Address() + "@" + gated.Address(), "items.txt");
  ASSERT_NE(run.host, nullptr);

  HWND dialog = FindDialog(L"Device searching...");
  ASSERT_NE(dialog, nullptr) << "no device list window";
  EXPECT_EQ(ResourceOf(dialog), VANTREL_IDD_DEVICE_LIST);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), run.host);
  // The caption comes first; columns and the owner's lock follow at once.
  EXPECT_TRUE(WaitFor([&] { return !IsWindowEnabled(run.host); }))
      << "the owner takes input while the window is modal";
  EXPECT_TRUE(WaitFor([&] { return ColumnLayout(dialog) == ColumnsFillingTheList(dialog); }))
      << ColumnLayout(dialog);
  const std::string connecting = kHeader + "row=" + refused + "||Error\n" + "row=" + sim.Address() +
                                 "||Connected\n" + "row= ||Connecting...\n";
  EXPECT_TRUE(WaitFor([&] { return Shown(dialog) == connecting; })) << Shown(dialog);
  // The scale that could not be reached says why; the connected one has
  // nothing to say.
  EXPECT_NE(TipOver(dialog, 0), "");
  EXPECT_EQ(TipOver(dialog, 1), "");
  EXPECT_TRUE(CloseGreyed(dialog));
  EXPECT_TRUE(SavePicture(dialog, ArtifactPath("device-list-searching.bmp")));
  // Close is greyed: the title bar's close does nothing yet. Handled before
  // anything the worker posts once the gate is open.
  PostMessageW(dialog, WM_CLOSE, 0, 0);

  gated.Open();
  const std::string finished = kHeader + "row=" + refused + "||Error\n" + "row=" + sim.Address() +
                               "||Connected\n" + "row=" + gated.Address() + "||Connected\n" +
                               "row= ||Device searching finish\n";
  EXPECT_TRUE(WaitFor([&] { return Shown(dialog) == finished; })) << Shown(dialog);
  EXPECT_TRUE(WaitFor([&] { return Caption(dialog) == "Device searching finish"; }))
      << Caption(dialog);
  EXPECT_TRUE(WaitFor([&] { return !CloseGreyed(dialog); }));
  EXPECT_TRUE(SavePicture(dialog, ArtifactPath("device-list-window.bmp")));
  // AutoClose=-1: the finished window waits for the user.
  EXPECT_EQ(run.result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_TRUE(IsWindowVisible(dialog));

  // Close, now enabled, ends the window; the text then goes to every
  // scale found under the progress window (no owner, closing by itself).
  PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_EQ(run.result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(run.result.get(), 0);
  EXPECT_EQ(KQ_DeviceCount(), 0);
  const std::string wire = gated.Wire();
  EXPECT_TRUE(wire.starts_with(kHandshake + kHandshake + "DWL\tPLU\t\nPLU\t7\t700\t")) << wire;
  EXPECT_NE(wire.find("\nPLU\t8\t800\t"), std::string::npos) << wire;
  // The scale confirms the text, then the link ends with the same clock read.
  const std::string clockRead = "UPL\tTIM\t\r\nUPL\tEND\t\r\n";
  EXPECT_TRUE(wire.ends_with("\nEND\tPLU\t\n" + clockRead + clockRead)) << wire;
}

// Escape closes the window at any time, also while a scale still connects;
// the run goes on with what had joined the device list by then.
TEST_F(DeviceListWin32, EscapeWhileConnectingClosesAtOnce) {
  CommandFileFolder folder;
  folder.Settings("UDPSearch=0\nAutoClose=1\n");
  folder.Write("items.txt", "PLU\t7\t700\tMilk\n");
  GatedScale gated;
  HostRun run("@" + gated.Address(), "items.txt");
  HWND dialog = FindDialog(L"Device searching...");
  ASSERT_NE(dialog, nullptr) << "no device list window";
  EXPECT_TRUE(WaitFor([&] { return Shown(dialog) == kHeader + "row= ||Connecting...\n"; }))
      << Shown(dialog);
  PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); })) << "Escape did not close it";
  EXPECT_EQ(run.result.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // The connect under way ends before the call goes on.
  gated.Open();
  ASSERT_EQ(run.result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(run.result.get(), 0);
  EXPECT_TRUE(gated.Wire().starts_with(kHandshake + kHandshake + "DWL\tPLU\t\nPLU\t7\t700\t"));
}

// Nothing listed and no search: close rule 0 keeps the window, which says
// the search is over, until the user presses Escape; nothing is sent.
TEST_F(DeviceListWin32, NothingFoundStaysUntilEscape) {
  CommandFileFolder folder;
  folder.Settings("UDPSearch=0\nAutoClose=0\nTCPList=\n");
  folder.Write("items.txt", "PLU\t7\t700\tMilk\n");
  HostRun run("", "items.txt");
  HWND dialog = FindDialog(L"Device searching finish");
  ASSERT_NE(dialog, nullptr) << "no finished device list window";
  EXPECT_EQ(ResourceOf(dialog), VANTREL_IDD_DEVICE_LIST);
  EXPECT_EQ(Shown(dialog), kHeader + "row= ||Device searching finish\n");
  EXPECT_TRUE(WaitFor([&] { return !CloseGreyed(dialog); }));
  EXPECT_EQ(run.result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_EQ(run.result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(run.result.get(), 0);
  EXPECT_EQ(KQ_DeviceCount(), 0);
}

// The network search broadcasts, so it runs only where the run has made a
// private network namespace with a simulator answering discovery in it and
// named that scale in VANTREL_SEARCH_SCALE; everywhere else it is skipped
// before anything is sent.
TEST_F(DeviceListWin32, SearchConnectsTheAnsweringScale) {
  const char *scale = std::getenv("VANTREL_SEARCH_SCALE");
  if (!scale || !*scale) GTEST_SKIP() << "no private network namespace with a scale to find";
  CommandFileFolder folder;
  folder.Settings("UDPSearch=1000\nAutoClose=-1\nTCPList=\n");
  folder.Write("items.txt", "PLU\t7\t700\tMilk\n");
  HostRun run("", "items.txt");
  HWND dialog = FindDialog(L"Device searching...");
  ASSERT_NE(dialog, nullptr) << "no device list window";
  // The scale answers each of the five queries, and each answer is a scale
  // of its own; then the search waits 3000 ms (its floor) for more.
  std::string rows;
  for (int i = 0; i < 5; ++i) rows += "row=" + std::string(scale) + "||Connected\n";
  const std::string searching = kHeader + rows + "row= ||Searching...\n";
  EXPECT_TRUE(WaitFor([&] { return Shown(dialog) == searching; })) << Shown(dialog);
  EXPECT_TRUE(CloseGreyed(dialog));
  EXPECT_TRUE(SavePicture(dialog, ArtifactPath("device-list-search.bmp")));
  const std::string finished = kHeader + rows + "row= ||Device searching finish\n";
  EXPECT_TRUE(WaitFor([&] { return Shown(dialog) == finished; }, 15000)) << Shown(dialog);
  EXPECT_TRUE(WaitFor([&] { return Caption(dialog) == "Device searching finish"; }));
  PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_EQ(run.result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(run.result.get(), 0);
  EXPECT_EQ(KQ_DeviceCount(), 0);
}

}  // namespace
}  // namespace vantrel::test
