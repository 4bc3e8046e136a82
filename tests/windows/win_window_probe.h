// Looking at the library's Win32 windows from the outside, as a user or an
// accessibility tool would: texts and cells through window messages sent
// from another thread, pictures from the screen.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vantrel::test {

std::string Utf8(const std::wstring &text);
// Polls condition every 20 ms for at most ms.
bool WaitFor(const std::function<bool()> &condition, int ms = 10000);
// What the dialog's list view (control 1001) shows, one "a|b|c" line per
// row, the header first.
std::string Shown(HWND dialog);
// Each column of the list view as "heading/width/alignment", "|" between.
std::string ColumnLayout(HWND dialog);
std::string Caption(HWND window);
// Whether Close in the window's system menu is greyed.
bool CloseGreyed(HWND window);
// A picture of the window as the screen shows it, as a 24-bit BMP; false
// when it could not be taken or shows nothing but a background.
bool SavePicture(HWND window, const std::string &path);
// One cell of the dialog's list as its custom drawing handles it, asked
// the way the list view asks: the answer, the colours it left in the
// request, the cell, and a bitmap of the list's size it drew into.
struct CellDrawing {
  LRESULT answer = 0;
  COLORREF text = 0;
  COLORREF back = 0;
  RECT cell{};
  std::vector<COLORREF> pixels;  // the bitmap, row by row
  int width = 0;
  COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
CellDrawing DrawCell(HWND dialog, int row, int column);

// The dialog's status line (the summary below its list), or null.
HWND StatusLine(HWND dialog);
// The tooltip window the dialog owns for its rows, or null.
HWND RowTips(HWND dialog);
// The tooltip of a row, as the pointer over it brings it: its text, or
// empty when the row has none.
std::string TipOver(HWND dialog, int row);
// A window's DPI awareness (0 unaware, 1 system, 2 per monitor), -1 where
// Windows cannot tell.
int DpiAwareness(HWND window);
// Starts a program of the Linux side (Wine starts those too, but cannot
// wait for them), such as xdotool on the X server the windows are on; the
// caller waits for what it does. False when it could not be started.
bool StartLinuxProgram(const std::wstring &commandLine);
// VANTREL_ARTIFACTS (the logs folder of the run) or ".", with name added.
std::string ArtifactPath(const std::string &name);
// A visible top-level window of the calling thread, "HostWindow".
HWND MakeHost();

}  // namespace vantrel::test
