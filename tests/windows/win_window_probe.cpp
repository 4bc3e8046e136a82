/*
 * Reads the state of live Win32 windows back as plain strings and flags that a test can compare.
 * Shown and ColumnLayout question the list view and its header through window messages,
 * CloseGreyed reads the system menu, and SavePicture copies the window's area of the screen. Wide
 * text passes through Utf8 on the way out. The windows run on other threads and change by
 * themselves, so callers wrap a probe in WaitFor until it gives the expected answer. The list view
 * messages carry plain pointers, which works only while the window belongs to this process.
 */
#include "win_window_probe.h"

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace vantrel::test {

// Converts in two calls: the first only measures, the second fills a string of exactly that size,
// so one "é" gives n = 2. The length is passed explicitly, so no terminating zero is counted.
// Empty text returns early because WideCharToMultiByte treats a length of 0 as an error.
std::string Utf8(const std::wstring &text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// The condition runs on the calling thread and is tested before the deadline, so it is tried at
// least once even with ms = 0, and once more after the last sleep. The wait can therefore overrun
// ms by one sleep plus the time the condition takes.
bool WaitFor(const std::function<bool()> &condition, int ms) {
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
  // A readable text instead of an error: the caller's comparison fails and prints the reason.
  if (!list) return "no list view";
  std::string out = "header=";
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  // The columns are counted on the header control, since the list view has no message of its own
  // for that.
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int c = 0; c < columns; ++c) {
    wchar_t text[128] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    // Counts the terminating zero, so a heading is cut after 127 characters.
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
      // The row travels in wParam and the column in iSubItem; both are needed to address one cell.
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

// A picture of the window, as the screen shows it, as a 24-bit BMP.
bool SavePicture(HWND window, const std::string &path) {
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Also taken when GetWindowRect fails, because r then keeps its zeros.
  if (w <= 0 || h <= 0) return false;
  // Painted to the last cell before the picture is taken (the window's
  // thread does the painting; this waits for it).
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // What the X server shows where the window is: Wine's PrintWindow asks
  // the window to paint itself into the bitmap, which a dialog's children
  // do not do there. The window is on top, being modal and just shown.
  const bool printed = BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != 0;
  BITMAPINFOHEADER info{sizeof info, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // BMP rows are padded to a multiple of 4 bytes: w = 5 needs 15 bytes, and (15 + 3) & ~3 gives
  // 16.
  const int stride = (w * 3 + 3) & ~3;
  std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(),
            reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER file{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof info};
  // Both headers come before the pixels, 14 + 40 = 54 bytes, so the file size is 54 plus the pixel
  // bytes.
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  FILE *out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&info, sizeof info, 1, out);
  std::fwrite(pixels.data(), 1, pixels.size(), out);
  std::fclose(out);
  // A blank picture has its background and maybe a border, no more; text
  // brings many more colours.
  std::set<uint32_t> colours;
  // Stops at the third colour, which is enough to decide. The file is already written by now, so a
  // blank picture can still be looked at.
  for (int y = 0; y < h && colours.size() <= 2; ++y) {
    const char *row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    for (int x = 0; x < w && colours.size() <= 2; ++x) {
      // Read as unsigned, or a byte of 0x80 and above would be sign-extended and spill over the
      // other two colours in the key.
      const auto *p = reinterpret_cast<const unsigned char *>(row + 3 * x);
      colours.insert(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16);
    }
  }
  return printed && colours.size() > 2;
}

// The window belongs to the calling thread, which must also be the one to destroy it. On a second
// call RegisterClassW fails because the name is taken; the result is ignored, since the class from
// the first call still serves.
HWND MakeHost() {
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.hInstance = GetModuleHandleW(nullptr);
  c.lpszClassName = L"VantrelTestHost";
  RegisterClassW(&c);
  return CreateWindowExW(0, L"VantrelTestHost", L"HostWindow", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         10, 10, 300, 200, nullptr, nullptr, c.hInstance, nullptr);
}

std::string ColumnLayout(HWND dialog) {
  HWND list = GetDlgItem(dialog, 1001);
  if (!list) return "no list view";
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  std::string out;
  for (int c = 0; c < columns; ++c) {
    wchar_t text[128] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = text;
    column.cchTextMax = 128;
    SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    // The format word holds other flags besides the alignment, so it is masked before comparing.
    const int align = column.fmt & LVCFMT_JUSTIFYMASK;
    out += (c ? "|" : "") + Utf8(text) + "/" + std::to_string(column.cx) + "/" +
           (align == LVCFMT_LEFT ? "left" : align == LVCFMT_RIGHT ? "right" : "center");
  }
  return out;
}

bool CloseGreyed(HWND window) {
  const UINT state = GetMenuState(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND);
  // For a missing item GetMenuState returns -1, which has every bit set and would pass for greyed,
  // so that case is ruled out first.
  return state != static_cast<UINT>(-1) && (state & MF_GRAYED) != 0;
}

std::string ArtifactPath(const std::string &name) {
  const char *dir = std::getenv("VANTREL_ARTIFACTS");
  return std::string(dir ? dir : ".") + "/" + name;
}

}  // namespace vantrel::test
