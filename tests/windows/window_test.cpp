// The Win32 progress window for real, under Wine on an X server: what it
// shows is read back through list view messages from another thread, keys
// go in as posted messages, and a picture of it is saved with the logs.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "exports/handle.h"
#include "gated_link.h"
#include "win_window_probe.h"
#include "protocol/client.h"
#include "vantrel/vantrel.h"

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

class WindowWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    KQ_SetProgressHandler(nullptr, nullptr);
    KQ_ResetDevice();
  }
  void TearDown() override {
    KQ_FreeDevice();
    KQ_SetFirstPLU();
  }
};

TEST_F(WindowWin32, RunningDialogShowsItsRowsWarnsOnEscapeAndStaysUntilClosed) {
  auto *fast = new GatedLink(false);
  auto *gated = new GatedLink(true);
  KQ_AddDevice_NoCheck(ToHandle(fast));
  KQ_AddDevice_NoCheck(ToHandle(gated));
  StagePlu(8);
  std::promise<HWND> hostMade;
  auto run = std::async(std::launch::async, [&hostMade] {
    HWND host = MakeHost();
    hostMade.set_value(host);
    const int result = KQ_SetPLU_Window(host, 0);
    DestroyWindow(host);
    return result;
  });
  const HWND host = hostMade.get_future().get();
  ASSERT_NE(host, nullptr);
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (dialog = FindWindowW(L"#32770", L"Download PLU")) != nullptr; }))
      << "no progress window";
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), host);
  EXPECT_EQ(Caption(dialog), "Download PLU");
  const char *running = "header=Address|Name|Progress\n"
                        "row=unknown||8 / 8 (100%), Done\n"
                        "row=unknown||1 / 8 (12%)\n";
  EXPECT_TRUE(WaitFor([&] { return Shown(dialog) == running; })) << Shown(dialog);
  EXPECT_TRUE(SavePicture(dialog, ArtifactPath("progress-window.bmp")));

  PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = FindWindowW(L"#32770", L"Vantrel")) != nullptr; }))
      << "no warning on Escape while running";
  wchar_t text[128] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 128);
  EXPECT_EQ(Utf8(text), "Operation still in progress");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([] { return FindWindowW(L"#32770", L"Vantrel") == nullptr; }));

  gated->Open();
  EXPECT_TRUE(WaitFor([&] {
    return Shown(dialog) ==
           "header=Address|Name|Progress\nrow=unknown||8 / 8 (100%), Done\n"
           "row=unknown||8 / 8 (100%), Done\n";
  })) << Shown(dialog);
  // Without auto-close the finished window waits for the user.
  EXPECT_EQ(run.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(run.get(), 1);
}

TEST_F(WindowWin32, AutoCloseEndsTheRunByItself) {
  KQ_AddDevice_NoCheck(ToHandle(new GatedLink(false)));
  KQ_AddDevice_NoCheck(ToHandle(new GatedLink(false)));
  StagePlu(3);
  auto run = std::async(std::launch::async, [] { return KQ_SetPLU_Window(nullptr, 1); });
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.get(), 1);
}

}  // namespace
}  // namespace vantrel::test
