// A failed row's reason as its tooltip, and the list view's own input seen
// first: the tooltip follows the row under the pointer, and once the user
// scrolls the list it is left where they put it. The list view is
// subclassed the classic way, which every version of it takes.
#include "ui/win32/dialog_window.h"

#include <windowsx.h>

namespace vantrel::win32 {

namespace {

constexpr UINT_PTR kTipTool = 1;
constexpr int kTipWidthAt96 = 420;
constexpr const wchar_t *kWindowOfList = L"Vantrel.DialogWindow";

TOOLINFOW ToolOf(const DialogWindow &w) {
  TOOLINFOW tool{};
  // The size of the first tool record, which every version of the tooltip
  // control takes.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = w.list;
  tool.uId = kTipTool;
  return tool;
}

// One tool, covering the failed row under the pointer: moving to another
// row makes a new tool, so the tooltip shows that row's reason afresh.
void TrackRow(DialogWindow &w, int x, int y) {
  LVHITTESTINFO hit{};
  hit.pt = {x, y};
  const auto row =
      static_cast<int>(SendMessageW(w.list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  const bool failed = row >= 0 && static_cast<std::size_t>(row) < w.rows.size() &&
                      w.rows[static_cast<std::size_t>(row)].outcome == VANTREL_ROW_FAILED;
  const int wanted = failed ? row : -1;
  if (wanted == w.tipRow) return;
  ForgetRowTip(w);
  if (wanted < 0) return;
  TOOLINFOW tool = ToolOf(w);
  tool.rect.left = LVIR_BOUNDS;
  SendMessageW(w.list, LVM_GETITEMRECT, static_cast<WPARAM>(wanted),
               reinterpret_cast<LPARAM>(&tool.rect));
  tool.lpszText = w.rows[static_cast<std::size_t>(wanted)].reason.data();
  if (SendMessageW(w.tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool))) w.tipRow = wanted;
}

bool MovesThroughTheList(WPARAM key) {
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *w = static_cast<DialogWindow *>(GetPropW(list, kWindowOfList));
  if (!w) return DefWindowProcW(list, message, wParam, lParam);
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && w->tip) {
    if (message == WM_MOUSEMOVE) TrackRow(*w, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    MSG relayed{list, message, wParam, lParam, 0, {}};
    SendMessageW(w->tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  const bool scrolls = message == WM_VSCROLL || message == WM_MOUSEWHEEL ||
                       (message == WM_KEYDOWN && MovesThroughTheList(wParam));
  if (scrolls) {
    w->userScrolled = true;
    // The rows move under the pointer; the next move finds its row again.
    ForgetRowTip(*w);
  }
  if (message == WM_NCDESTROY) {
    RemovePropW(list, kWindowOfList);
    SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w->listProc));
  }
  return CallWindowProcW(w->listProc, list, message, wParam, lParam);
}

}  // namespace

void AttachRowTips(DialogWindow &w) {
  auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(w.hwnd, GWLP_HINSTANCE));
  w.tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, w.hwnd, nullptr, instance, nullptr);
  // Long system texts wrap instead of running off the screen.
  if (w.tip) SendMessageW(w.tip, TTM_SETMAXTIPWIDTH, 0, Scaled(w, kTipWidthAt96));
  SetPropW(w.list, kWindowOfList, &w);
  w.listProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(w.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
}

void ForgetRowTip(DialogWindow &w) {
  if (w.tipRow < 0 || !w.tip) return;
  TOOLINFOW tool = ToolOf(w);
  SendMessageW(w.tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  w.tipRow = -1;
}

}  // namespace vantrel::win32
