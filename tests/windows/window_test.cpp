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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "eighteen_scales.h"
#include "exports/handle.h"
#include "gated_link.h"
#include "win_window_probe.h"
#include "platform/error_text.h"
#include "platform/socket.h"
#include "protocol/client.h"
#include "ui/failure_reason.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

// Numbers the records from 1, so StagePlu(8) stages 1 to 8, and the window's total is 8.
void StagePlu(int count) {
  KQ_SetFirstPLU();
  for (int i = 0; i < count; ++i) {
    PluRecord r;
    KQ_InitPLU(&r);
    r.Number = i + 1;
    KQ_SetNextPLU(&r);
  }
}

// The progress handler, the device list and the staged records are set without any handle, so they
// outlast a test; each test starts and ends by resetting them.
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
  ASSERT_TRUE(WaitFor([&] {
    return (dialog = FindWindowW(L"#32770", L"Download PLU")) != nullptr;
  })) << "no progress window";
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), host);
  EXPECT_EQ(Caption(dialog), "Download PLU");
  const char *running = "header=Address|Name|Progress\n"
                        "row=unknown||8 / 8 (100%), Done\n"
                        "row=unknown||1 / 8 (12%)\n";
  EXPECT_TRUE(WaitFor([&] { return Shown(dialog) == running; })) << Shown(dialog);
  // The running row's bar is drawn filled to its count: at its start, not
  // at its end, where the done row's is.
  const CellDrawing counting = DrawCell(dialog, 1, 2);
  const CellDrawing done = DrawCell(dialog, 0, 2);
  // Just inside the bar, before its text starts; and near its end.
  const auto start = [](const CellDrawing &d) {
    return d.At(d.cell.left + 22, (d.cell.top + d.cell.bottom) / 2);
  };
  const auto end = [](const CellDrawing &d) {
    return d.At(d.cell.right - 6, (d.cell.top + d.cell.bottom) / 2);
  };
  EXPECT_EQ(start(counting), start(done));
  EXPECT_NE(start(counting), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(end(counting), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(end(done), start(done));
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
    return Shown(dialog) == "header=Address|Name|Progress\nrow=unknown||8 / 8 (100%), Done\n"
                            "row=unknown||8 / 8 (100%), Done\n";
  })) << Shown(dialog);
  // Without auto-close the finished window waits for the user.
  EXPECT_EQ(run.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(run.get(), 1);
}

// A check that stops a test early would leave the window waiting for the
// user, and the run with it: the window is closed on the way out.
class ClosedAtTheEnd {
 public:
  ClosedAtTheEnd(const wchar_t *caption, std::future<int> &run) : caption_(caption), run_(run) {}
  ~ClosedAtTheEnd() {
    for (int i = 0; i < 100 && run_.valid() &&
                    run_.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
         ++i) {
      if (HWND w = FindWindowW(L"#32770", caption_)) PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
    }
  }
  ClosedAtTheEnd(const ClosedAtTheEnd &) = delete;
  ClosedAtTheEnd &operator=(const ClosedAtTheEnd &) = delete;

 private:
  const wchar_t *caption_;
  std::future<int> &run_;
};

// Whether the window's thread is in a move or size loop, as while the
// mouse drags its frame.
bool Sizing(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
         (info.flags & GUI_INMOVESIZE) != 0;
}

// Drags the window's lower right corner with the mouse, through xdotool,
// to make the window width x height.
bool DragCorner(HWND window, int width, int height) {
  RECT outer{};
  GetWindowRect(window, &outer);
  const POINT grip{outer.right - 3, outer.bottom - 3};
  const POINT to{outer.left + width - 3, outer.top + height - 3};
  return StartLinuxProgram(L"/usr/bin/xdotool mousemove " + std::to_wstring(grip.x) + L" " +
                           std::to_wstring(grip.y) + L" sleep 0.2 mousedown 1 sleep 0.2 " +
                           L"mousemove " + std::to_wstring(to.x) + L" " + std::to_wstring(to.y) +
                           L" sleep 0.2 mouseup 1");
}

std::vector<std::string> RowsOf(const std::string &shown) {
  std::vector<std::string> rows;
  std::istringstream in(shown);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("row=")) rows.push_back(line.substr(4));
  }
  return rows;
}

bool Reddish(COLORREF c) {
  return GetRValue(c) > GetGValue(c) + 64 && GetRValue(c) > GetBValue(c) + 64;
}

// Eighteen scales, two of which close as the run starts and one that stops
// answering after its information was read, so that it never confirms the
// download: while the others are through, that row runs on with a full bar
// and no mark; then the cells read as they always did, the custom drawing
// puts a bar in every progress cell and the failed rows in the error colour
// with their reason as tooltip ("the scale did not confirm", or the
// system's text for the error), all rows fit the window as it opens, the
// status line sums the run up, and the list follows the window when
// xdotool sizes it.
TEST_F(WindowWin32, EighteenScalesShowBarsFailedRowsWithReasonsAndASummary) {
  EighteenScales scales;
  StagePlu(8);
  auto run = std::async(std::launch::async, [] { return KQ_SetPLU_Window(nullptr, 0); });
  ClosedAtTheEnd closer(L"Download PLU", run);
  HWND dialog = nullptr;
  ASSERT_TRUE(
      WaitFor([&] { return (dialog = FindWindowW(L"#32770", L"Download PLU")) != nullptr; }));
  HWND status = StatusLine(dialog);
  ASSERT_NE(status, nullptr);
  const int stalled = EighteenScales::kStalled;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> now = RowsOf(Shown(dialog));
    return now.size() == 18 && now[stalled].ends_with("|8 / 8 (100%)");
  })) << Shown(dialog);
  const CellDrawing waiting = DrawCell(dialog, stalled, 2);
  const int waitingMiddle = (waiting.cell.top + waiting.cell.bottom) / 2;
  EXPECT_NE(waiting.At(waiting.cell.right - 6, waitingMiddle), GetSysColor(COLOR_WINDOW));
  bool waitingMark = false;
  for (int x = waiting.cell.left; x < waiting.cell.left + 20; ++x) {
    waitingMark = waitingMark || waiting.At(x, waitingMiddle) != GetSysColor(COLOR_WINDOW);
  }
  EXPECT_FALSE(waitingMark) << "a mark on a row still running";
  EXPECT_TRUE(SavePicture(dialog, ArtifactPath("progress-18-running.bmp")));
  EXPECT_TRUE(WaitFor([&] { return Caption(status) == "15 of 18 scales done, 3 failed"; }, 20000))
      << Caption(status);

  const std::string shown = Shown(dialog);
  const std::vector<std::string> rows = RowsOf(shown);
  ASSERT_EQ(rows.size(), 18U) << shown;
  HWND list = GetDlgItem(dialog, 1001);
  std::vector<std::string> tips(18);
  for (int row = 0; row < 18; ++row) {
    const bool fails = EighteenScales::Fails(row);
    EXPECT_EQ(scales.CheckCells(row, rows[static_cast<std::size_t>(row)]), "") << row;
    const CellDrawing first = DrawCell(dialog, row, 0);
    const CellDrawing bar = DrawCell(dialog, row, 2);
    // Every progress cell is drawn by the window; a bar fills it to its
    // right end for a row that got all of its records through.
    EXPECT_EQ(bar.answer, CDRF_SKIPDEFAULT) << row;
    const int middle = (bar.cell.top + bar.cell.bottom) / 2;
    const COLORREF end = bar.At(bar.cell.right - 6, middle);
    if (fails) {
      EXPECT_EQ(first.answer, CDRF_NEWFONT) << row;
      EXPECT_TRUE(Reddish(first.text)) << row << ": " << std::hex << first.text;
      EXPECT_NE(first.back, GetSysColor(COLOR_WINDOW)) << row;
      // The error mark at the start of the cell.
      bool mark = false;
      for (int x = bar.cell.left; x < bar.cell.left + 24 && !mark; ++x)
        mark = Reddish(bar.At(x, middle));
      EXPECT_TRUE(mark) << row;
      tips[static_cast<std::size_t>(row)] = TipOver(dialog, row);
    } else {
      EXPECT_EQ(first.answer, CDRF_DODEFAULT) << row;
      EXPECT_NE(end, GetSysColor(COLOR_WINDOW)) << row << ": no bar";
      EXPECT_FALSE(Reddish(end)) << row;
      EXPECT_EQ(TipOver(dialog, row), "") << row;
    }
  }
  // Drawn for the monitor's scale, not stretched from 96 dots per inch.
  EXPECT_EQ(DpiAwareness(dialog), 2);
  // Opened tall enough for all eighteen rows: nothing to scroll.
  EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
  EXPECT_GE(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 18);
  EXPECT_EQ(GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_TRUE(SavePicture(dialog, ArtifactPath("progress-18.bmp")));

  // Sized by the user with the mouse (xdotool drags the frame's corner),
  // smaller than its rows: the list, its last column and the status line
  // follow, and a scroll bar shows what is out of view.
  ASSERT_TRUE(DragCorner(dialog, 640, 300));
  RECT outer{};
  EXPECT_TRUE(WaitFor([&] {
    GetWindowRect(dialog, &outer);
    return outer.right - outer.left == 640 && outer.bottom - outer.top == 300 && !Sizing(dialog);
  })) << outer.right - outer.left
      << "x" << outer.bottom - outer.top;
  RECT client{}, listRect{}, statusRect{}, listClient{};
  EXPECT_TRUE(WaitFor([&] {
    GetClientRect(dialog, &client);
    GetWindowRect(list, &listRect);
    return listRect.right - listRect.left == client.right;
  }));
  GetWindowRect(status, &statusRect);
  EXPECT_EQ(listRect.bottom, statusRect.top);
  EXPECT_NE(GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL, 0);
  GetClientRect(list, &listClient);
  const auto widthOf = [&](int c) {
    return static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0));
  };
  EXPECT_EQ(widthOf(0) + widthOf(1) + widthOf(2), listClient.right);
  EXPECT_TRUE(SavePicture(dialog, ArtifactPath("progress-18-sized.bmp")));
  // It cannot be made smaller than a few rows of the list.
  ASSERT_TRUE(DragCorner(dialog, 100, 60));
  EXPECT_TRUE(WaitFor([&] {
    GetWindowRect(dialog, &outer);
    return outer.right - outer.left < 640 && !Sizing(dialog);
  }));
  EXPECT_GT(outer.right - outer.left, 200);
  EXPECT_GT(outer.bottom - outer.top, 120);

  PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(run.get(), 1);
  // Each tooltip is the reason for the error the host reads, and for the
  // scale that kept the download without a word, that it did not confirm.
  EXPECT_EQ(tips[stalled], "the scale did not confirm");
  EXPECT_EQ(KQ_GetDeviceError(stalled), platform::TimedOutError());
  for (int row : EighteenScales::ClosingRows()) {
    EXPECT_EQ(KQ_GetDeviceResult(row), 0);
    const int error = KQ_GetDeviceError(row);
    EXPECT_EQ(tips[static_cast<std::size_t>(row)], FailureReason({error, false, true})) << row;
  }
}

TEST_F(WindowWin32, AutoCloseEndsTheRunByItself) {
  KQ_AddDevice_NoCheck(ToHandle(new GatedLink(false)));
  KQ_AddDevice_NoCheck(ToHandle(new GatedLink(false)));
  StagePlu(3);
  // With 1 as the second argument the run must return with no key posted; the owner window is null
  // here.
  auto run = std::async(std::launch::async, [] { return KQ_SetPLU_Window(nullptr, 1); });
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.get(), 1);
}

}  // namespace
}  // namespace vantrel::test
