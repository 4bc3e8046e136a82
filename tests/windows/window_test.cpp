// The Win32 progress window for real, under Wine on an X server: what it
// shows is read back through list view messages from another thread, keys
// go in as posted messages, and a picture of it is saved with the logs.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exports/handle.h"
#include "protocol/client.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

// A scale link that holds its worker after the first record until the test
// opens the gate, so the window is reliably still running.
class GatedLink : public CClient {
 public:
  explicit GatedLink(bool gated) : open_(!gated) {}
  bool SendLine(std::string_view line) override {
    if (line.rfind("PLU\t", 0) == 0 && ++records_ > 1) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!cv_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; })) return false;
    }
    return true;
  }
  bool ReceiveLine(std::string &) override { return false; }
  bool IsOpen() override { return true; }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_;
  int records_ = 0;
};

void StagePlu(int count) {
  KQ_SetFirstPLU();
  for (int i = 0; i < count; ++i) {
    PluRecord r;
    KQ_InitPLU(&r);
    r.Number = i + 1;
    KQ_SetNextPLU(&r);
  }
}

std::string Utf8(const std::wstring &text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

bool WaitFor(const std::function<bool()> &condition, int ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// What the list view shows, one "a|b|c" line per row, the header first.
std::string Shown(HWND dialog) {
  HWND list = GetDlgItem(dialog, 1001);
  if (!list) return "no list view";
  std::string out = "header=";
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int c = 0; c < columns; ++c) {
    wchar_t text[128] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    column.cchTextMax = 128;
    SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    out += (c ? "|" : "") + Utf8(text);
  }
  out += "\n";
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int r = 0; r < rows; ++r) {
    out += "row=";
    for (int c = 0; c < columns; ++c) {
      wchar_t text[256] = {};
      LVITEMW item{};
      item.iSubItem = c;
      item.pszText = text;
      item.cchTextMax = 256;
      SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
      out += (c ? "|" : "") + Utf8(text);
    }
    out += "\n";
  }
  return out;
}

std::string Caption(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return Utf8(text);
}

// A picture of the window as a 24-bit BMP.
bool SavePicture(HWND window, const std::string &path) {
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const bool printed = PrintWindow(window, memory, 0) != 0;
  BITMAPINFOHEADER info{sizeof info, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const int stride = (w * 3 + 3) & ~3;
  std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(),
            reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER file{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof info};
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  FILE *out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&info, sizeof info, 1, out);
  std::fwrite(pixels.data(), 1, pixels.size(), out);
  std::fclose(out);
  return printed;
}

HWND MakeHost() {
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.hInstance = GetModuleHandleW(nullptr);
  c.lpszClassName = L"VantrelTestHost";
  RegisterClassW(&c);
  return CreateWindowExW(0, L"VantrelTestHost", L"HostWindow", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         10, 10, 300, 200, nullptr, nullptr, c.hInstance, nullptr);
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
  const char *dir = std::getenv("VANTREL_ARTIFACTS");
  EXPECT_TRUE(SavePicture(dialog, std::string(dir ? dir : ".") + "/progress-window.bmp"));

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
