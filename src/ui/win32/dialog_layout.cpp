// The dialog's size and the place of its controls: tall enough for its
// rows up to the monitor's work area, at least as large as the resource
// made it, the list view following the frame,
// the status line below it, and the last column taking what is left of
// the list's width, so that no empty column follows it.
#include <algorithm>

#include "ui/win32/dialog_ids.h"
#include "ui/win32/dialog_window.h"
#include "ui/win32/dpi.h"

namespace vantrel::win32 {

namespace {

// Kept free above and below a window that grows to the work area.
constexpr int kScreenMargin = 32;
// The least the user can size the window to, in dialog units: half the
// resource's 320 x 180.
constexpr int kMinWidthUnits = 160;
constexpr int kMinHeightUnits = 90;
// Around the status line's text, in pixels at 96 dots per inch.
constexpr int kStatusPadding = 2;

SIZE Extent(const RECT &r) { return {r.right - r.left, r.bottom - r.top}; }

// What a window adds around its client area: frame, caption and, for the
// list view, its edge (scroll bars left out, as they come and go).
SIZE Borders(HWND window, int dpi) {
  RECT outer{}, inner{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &inner);
  SIZE b{Extent(outer).cx - inner.right, Extent(outer).cy - inner.bottom};
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if (style & WS_VSCROLL) b.cx -= MetricAt(SM_CXVSCROLL, dpi);
  if (style & WS_HSCROLL) b.cy -= MetricAt(SM_CYHSCROLL, dpi);
  return b;
}

int HeightOf(HWND window) {
  RECT r{};
  if (!window || !GetWindowRect(window, &r)) return 0;
  return r.bottom - r.top;
}

// The height of a line of a control's font.
int LineHeight(HWND control) {
  HDC dc = GetDC(control);
  HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return metrics.tmHeight;
}

int RowHeight(const DialogWindow &w) {
  RECT r{};
  r.left = LVIR_BOUNDS;
  if (SendMessageW(w.list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r))) {
    return r.bottom - r.top;
  }
  // No row yet: the list's font with the room the list gives it.
  return LineHeight(w.list) + Scaled(w, 4);
}

RECT WorkArea(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

int ColumnsWidth(const DialogWindow &w) {
  int sum = 0;
  for (int width : w.widths) sum += Scaled(w, width);
  return sum;
}

int ColumnWidth(HWND list, int column) {
  return static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

void SetColumnWidth(HWND list, int column, int width) {
  SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0));
}

// Centred where the resource put it while it opens; later it grows
// downwards, staying on the work area.
void Place(DialogWindow &w, int width, int height) {
  RECT now{};
  GetWindowRect(w.hwnd, &now);
  if (Extent(now).cx == width && Extent(now).cy == height) return;
  const RECT work = WorkArea(w.hwnd);
  int x = now.left, y = now.top;
  if (!w.shown) {
    x += (Extent(now).cx - width) / 2;
    y += (Extent(now).cy - height) / 2;
  }
  x = std::clamp<int>(x, work.left, std::max<int>(work.left, work.right - width));
  y = std::clamp<int>(y, work.top, std::max<int>(work.top, work.bottom - height));
  SetWindowPos(w.hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// How far the last row reaches below the list's client area, in pixels.
int LastRowBeyondView(const DialogWindow &w, int rows) {
  if (rows <= 0) return 0;
  RECT last{};
  last.left = LVIR_BOUNDS;
  if (!SendMessageW(w.list, LVM_GETITEMRECT, static_cast<WPARAM>(rows - 1),
                    reinterpret_cast<LPARAM>(&last))) {
    return 0;
  }
  RECT client{};
  GetClientRect(w.list, &client);
  return last.bottom - client.bottom;
}

}  // namespace

int Scaled(const DialogWindow &w, int pixelsAt96) { return MulDiv(pixelsAt96, w.dpi, 96); }

void PrepareLayout(DialogWindow &w, bool withStatusLine) {
  w.dpi = DpiOf(w.hwnd);
  RECT r{};
  GetWindowRect(w.hwnd, &r);
  w.opened = Extent(r);
  // The resource's frame does not size; a sizing border is added here, so
  // that the resource stays as hosts know it.
  SetWindowLongPtrW(w.hwnd, GWL_STYLE, GetWindowLongPtrW(w.hwnd, GWL_STYLE) | WS_THICKFRAME);
  SetWindowPos(w.hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (withStatusLine) {
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(w.hwnd, GWLP_HINSTANCE));
    w.status = CreateWindowExW(
        0, L"STATIC", L"",
        WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE, 0, 0, 0, 0,
        w.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(VANTREL_IDC_STATUS_LINE)), instance,
        nullptr);
    SendMessageW(w.status, WM_SETFONT, SendMessageW(w.hwnd, WM_GETFONT, 0, 0), FALSE);
  }
  Layout(w);
}

// Nothing is remembered between windows: every one starts from its rows.
void FitRows(DialogWindow &w) {
  if (w.userSized) return;
  const int rows = static_cast<int>(SendMessageW(w.list, LVM_GETITEMCOUNT, 0, 0));
  const SIZE frame = Borders(w.hwnd, w.dpi);
  const SIZE edge = Borders(w.list, w.dpi);
  HWND header = reinterpret_cast<HWND>(SendMessageW(w.list, LVM_GETHEADER, 0, 0));
  const int row = RowHeight(w);
  int need = frame.cy + HeightOf(w.status) + edge.cy + HeightOf(header) + rows * row;
  const RECT work = WorkArea(w.hwnd);
  const int most = std::max<int>(w.opened.cy, Extent(work).cy - 2 * Scaled(w, kScreenMargin));
  // As wide as the resource made it, or as its columns need where that is
  // more; the last column takes what is left.
  const int columns = frame.cx + edge.cx + ColumnsWidth(w);
  const auto widthFor = [&](int height) {
    return std::max<int>(w.opened.cx,
                         columns + (need > height ? MetricAt(SM_CXVSCROLL, w.dpi) : 0));
  };
  int height = std::clamp<int>(need, w.opened.cy, most);
  Place(w, widthFor(height), height);
  // The list itself tells whether its last row is in view; what it takes
  // beyond the reckoning (a header drawn taller, say) is added once.
  const int beyond = LastRowBeyondView(w, rows);
  if (beyond <= 0 || height >= most) return;
  need = height + beyond;
  height = std::min(need, most);
  Place(w, widthFor(height), height);
}

// The status line is one line of the dialog's font below the list, set in
// a little from the frame.
void Layout(DialogWindow &w) {
  RECT client{};
  GetClientRect(w.hwnd, &client);
  int line = 0;
  if (w.status) {
    line = LineHeight(w.status) + Scaled(w, kStatusPadding) * 2;
    const int inset = Scaled(w, kStatusPadding) * 2;
    MoveWindow(w.status, inset, client.bottom - line, client.right - 2 * inset, line, TRUE);
  }
  MoveWindow(w.list, 0, 0, client.right, client.bottom - line, TRUE);
  FillLastColumn(w);
}

void FillLastColumn(DialogWindow &w) {
  const int last = static_cast<int>(w.widths.size()) - 1;
  if (last < 0) return;
  RECT client{};
  GetClientRect(w.list, &client);
  int others = 0;
  for (int c = 0; c < last; ++c) others += ColumnWidth(w.list, c);
  const int width = std::max(Scaled(w, w.widths.back()), static_cast<int>(client.right) - others);
  if (width != ColumnWidth(w.list, last)) SetColumnWidth(w.list, last, width);
}

void SetMinimumSize(const DialogWindow &w, MINMAXINFO &info) {
  RECT units{0, 0, kMinWidthUnits, kMinHeightUnits};
  MapDialogRect(w.hwnd, &units);
  const SIZE frame = Borders(w.hwnd, w.dpi);
  info.ptMinTrackSize = {units.right + frame.cx, units.bottom + frame.cy};
}

// The dialog manager scales the frame, the fonts and the controls; the
// columns and the marks are the window's own.
void ChangeDpi(DialogWindow &w, int dpi) {
  const int old = w.dpi;
  w.dpi = dpi;
  for (int c = 0; c < static_cast<int>(w.widths.size()); ++c) {
    SetColumnWidth(w.list, c, MulDiv(ColumnWidth(w.list, c), dpi, old));
  }
  LoadRowMarks(w);
}

}  // namespace vantrel::win32
