/*
 * Turns what a dialog shows into strings, colours and pixels that a test can compare. The text
 * functions find the list view as control 1001 and query it with SendMessageW, so the dialog's
 * thread has to be handling messages or the call blocks. Those messages carry plain pointers to
 * local buffers, which works only while the dialog belongs to this process. For pixels,
 * SavePicture repeats ScreenPixels until two captures agree, while DrawCell has the dialog paint
 * one cell into a bitmap of its own. TipOver moves a pretended pointer and then reads the tooltip
 * window that RowTips finds.
 */
#include "win_window_probe.h"

#include <commctrl.h>

#include "ui/win32/dialog_ids.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace vantrel::test {

// Converts in two passes: the first call has no buffer and returns the byte count, the second
// fills a string of that size. L"é" gives n = 2. The length is passed explicitly, so no terminator
// is counted, and empty text returns early because the API treats a length of 0 as an error.
std::string Utf8(const std::wstring &text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// The condition is tested before the deadline, so it runs at least once even with ms = 0, and one
// that turns true during the last sleep still counts. The wait can exceed ms by one sleep plus the
// time the condition itself takes.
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
      // Cleared for each cell, so a cell without text reads as empty and not as the one before it.
      wchar_t text[256] = {};
      LVITEMW item{};
      // The message takes the row from wParam and the column from here; no mask is needed.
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

// Within one process GetWindowTextW asks the window by message, so this reads controls such as the
// status line as well as title bars. Text beyond 255 characters is cut.
std::string Caption(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return Utf8(text);
}

namespace {

// The window's pixels as the screen shows them now, bottom row first.
std::vector<char> ScreenPixels(HWND window, int &width, int &height) {
  RECT r{};
  GetWindowRect(window, &r);
  width = r.right - r.left;
  height = r.bottom - r.top;
  // An empty vector stands for "no picture" here and below, and SavePicture stops on it.
  if (width <= 0 || height <= 0) return {};
  // Painted to the last cell before the picture is taken (the window's
  // thread does the painting; this waits for it).
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made from the screen, not from the memory context: a new memory context holds a monochrome
  // bitmap, and one compatible with it would have no colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // What the X server shows where the window is: Wine's PrintWindow asks
  // the window to paint itself into the bitmap, which a dialog's children
  // do not do there. The window is on top, being modal and just shown.
  const bool copied = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != 0;
  BITMAPINFOHEADER info{sizeof info, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes (15
  // + 3) & ~3 = 16.
  const int stride = (width * 3 + 3) & ~3;
  std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
            reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // After a failed copy the bitmap holds nothing from the screen, so the caller gets the empty
  // result.
  if (!copied) pixels.clear();
  return pixels;
}

}  // namespace

// A picture of the window, as the screen shows it, as a 24-bit BMP. Wine
// hands a window's drawing to the X server a little later, more so after
// the window was sized: the picture is the one the screen keeps for two
// looks in a row, within a second or so.
bool SavePicture(HWND window, const std::string &path) {
  int w = 0, h = 0;
  std::vector<char> pixels = ScreenPixels(window, w, h);
  for (int look = 0; look < 10 && !pixels.empty(); ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int w2 = 0, h2 = 0;
    std::vector<char> again = ScreenPixels(window, w2, h2);
    // The size is compared too, since equal bytes can belong to different shapes: blank pictures
    // of 4 by 8 and 8 by 4 pixels both take 96 bytes. If ten looks never agree, the last one is
    // kept.
    const bool settled = again == pixels && w2 == w && h2 == h;
    pixels = std::move(again);
    w = w2;
    h = h2;
    if (settled) break;
  }
  if (pixels.empty()) return false;
  const int stride = (w * 3 + 3) & ~3;
  BITMAPINFOHEADER info{sizeof info, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BITMAPFILEHEADER file{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof info};
  // The pixels follow the two headers directly, at 14 + 40 = 54 bytes. A picture of 10 by 2 pixels
  // has a stride of 32, so 64 bytes of pixels and a file of 118.
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  // Written before the colours are counted, so a picture judged blank is still on disk when the
  // result is false.
  FILE *out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&info, sizeof info, 1, out);
  std::fwrite(pixels.data(), 1, pixels.size(), out);
  std::fclose(out);
  // A blank picture has its background and maybe a border, no more; text
  // brings many more colours.
  std::set<uint32_t> colours;
  for (int y = 0; y < h && colours.size() <= 2; ++y) {
    const char *row =
        pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    for (int x = 0; x < w && colours.size() <= 2; ++x) {
      // Read as unsigned: a negative char would spread its sign over the upper bits and spoil the
      // packed colour.
      const auto *p = reinterpret_cast<const unsigned char *>(row + 3 * x);
      colours.insert(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16);
    }
  }
  return colours.size() > 2;
}

// The calling thread owns the window, so that thread must handle its messages and be the one to
// destroy it. On a second call the registration fails because the class exists, and the window is
// made from the first one.
HWND MakeHost() {
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.hInstance = GetModuleHandleW(nullptr);
  c.lpszClassName = L"VantrelTestHost";
  RegisterClassW(&c);
  return CreateWindowExW(0, L"VantrelTestHost", L"HostWindow", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                         10, 300, 200, nullptr, nullptr, c.hInstance, nullptr);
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
    // The format also carries flags for images and the like; only the alignment bits are compared.
    const int align = column.fmt & LVCFMT_JUSTIFYMASK;
    out += (c ? "|" : "") + Utf8(text) + "/" + std::to_string(column.cx) + "/" +
           (align == LVCFMT_LEFT    ? "left"
            : align == LVCFMT_RIGHT ? "right"
                                    : "center");
  }
  return out;
}

bool CloseGreyed(HWND window) {
  const UINT state = GetMenuState(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND);
  // A missing Close item is reported as -1, which has every bit set and would otherwise pass for
  // greyed.
  return state != static_cast<UINT>(-1) && (state & MF_GRAYED) != 0;
}

CellDrawing DrawCell(HWND dialog, int row, int column) {
  CellDrawing out;
  HWND list = GetDlgItem(dialog, 1001);
  RECT client{};
  GetClientRect(list, &client);
  out.width = client.right;
  const int height = client.bottom;
  // The rectangle carries the question in: top is the column, left the part wanted. The answer
  // overwrites it.
  out.cell.top = column;
  out.cell.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&out.cell));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // As large as the list's client area, so the cell's coordinates hold in the bitmap unchanged.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, out.width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  NMLVCUSTOMDRAW draw{};
  draw.nmcd.hdr = {list, 1001, static_cast<UINT>(NM_CUSTOMDRAW)};
  draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
  draw.nmcd.hdc = dc;
  draw.nmcd.rc = out.cell;
  draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
  draw.iSubItem = column;
  // The request starts with the system colours, so a handler that leaves them alone returns
  // exactly these.
  draw.clrText = GetSysColor(COLOR_WINDOWTEXT);
  draw.clrTextBk = GetSysColor(COLOR_WINDOW);
  out.answer = SendMessageW(dialog, WM_NOTIFY, 1001, reinterpret_cast<LPARAM>(&draw));
  out.text = draw.clrText;
  out.back = draw.clrTextBk;
  // GetDIBits needs the bitmap to be out of any device context.
  SelectObject(dc, old);
  // Top row first, four bytes a pixel: blue, green, red, unused.
  BITMAPINFOHEADER info{sizeof info, out.width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> raw(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(height));
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), raw.data(),
            reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS);
  out.pixels.reserve(raw.size());
  // The raw value has red in the high byte, a COLORREF has it in the low one: 0x00FF8000 becomes
  // 0x000080FF.
  for (uint32_t p : raw) out.pixels.push_back(RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF));
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return out;
}

HWND StatusLine(HWND dialog) { return GetDlgItem(dialog, VANTREL_IDC_STATUS_LINE); }

namespace {

// Carries the wanted owner into FindTips and the match back out, through the single LPARAM the
// enumeration passes on.
struct TipSearch {
  HWND owner;
  HWND found;
};

// Returning TRUE goes on to the next window, FALSE ends the search at the first match. The owner
// is checked because the same thread may have other tooltip windows.
BOOL CALLBACK FindTips(HWND window, LPARAM context) {
  auto *search = reinterpret_cast<TipSearch *>(context);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wstring(name) != TOOLTIPS_CLASSW || GetWindow(window, GW_OWNER) != search->owner) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

}  // namespace

// A tooltip is a top-level window, not a child, so GetDlgItem cannot reach it; the windows of the
// dialog's thread are searched instead.
HWND RowTips(HWND dialog) {
  TipSearch search{dialog, nullptr};
  EnumThreadWindows(GetWindowThreadProcessId(dialog, nullptr), FindTips,
                    reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool StartLinuxProgram(const std::wstring &commandLine) {
  // CreateProcessW may write into the command line, so it gets a copy it can change.
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  // Closing the handles does not end the program; keeping them would leak two per start. True
  // therefore says that it started, not how it ended.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// Three answers are kept apart: the text, an empty string when there is no tooltip window or tool,
// and "tool elsewhere" when the tool's rectangle is not that of the row.
std::string TipOver(HWND dialog, int row) {
  HWND list = GetDlgItem(dialog, 1001);
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  // Sent, not posted: once it returns the list has handled the move.
  SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  HWND tips = RowTips(dialog);
  wchar_t buffer[512] = {};
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.lpszText = buffer;
  if (!tips || !SendMessageW(tips, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) return "";
  // The tool covers the row the pointer is over.
  if (tool.rect.top != r.top || tool.rect.bottom != r.bottom) return "tool elsewhere";
  return Utf8(buffer);
}

// Both functions are looked up at run time because older Windows lacks them, and linking to them
// would keep the program from starting there.
int DpiAwareness(HWND window) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  using Context = void *(WINAPI *)(HWND);
  using Awareness = int(WINAPI *)(void *);
  auto context = reinterpret_cast<Context>(
      reinterpret_cast<void *>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
  auto awareness = reinterpret_cast<Awareness>(
      reinterpret_cast<void *>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  return context && awareness ? awareness(context(window)) : -1;
}

// For "a.bmp" this gives "logs/a.bmp" with the variable set to "logs", and "./a.bmp" without it.
// The folder is not created here.
std::string ArtifactPath(const std::string &name) {
  const char *dir = std::getenv("VANTREL_ARTIFACTS");
  return std::string(dir ? dir : ".") + "/" + name;
}

}  // namespace vantrel::test
