// The Win32 view of the window models: a dialog made from the library's own
// resource (101 for the progress window, 102 for the device list window)
// with its one list view, owned by the host's window, run by a modal loop
// on the calling thread. It is the same table of calls the GTK
// view offers, built into the library, so the models drive both alike.
#include "ui/builtin_view.h"

#include <algorithm>
#include <string>

#include "ui/win32/dialog_ids.h"
#include "ui/win32/dialog_window.h"
#include "ui/win32/dpi.h"

namespace vantrel {

namespace win32 {

std::wstring Wide(const char *utf8) {
  if (!utf8 || !*utf8) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 1) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

}  // namespace win32

namespace {

using win32::DialogWindow;

HINSTANCE OwnInstance() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&OwnInstance), &module);
  return module;
}

DialogWindow *Of(void *window) { return static_cast<DialogWindow *>(window); }

// A dialog procedure answers a notification through its message result.
INT_PTR Answer(HWND hwnd, LRESULT result) {
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}

INT_PTR Notify(DialogWindow &w, const NMHDR &header) {
  if (header.hwndFrom == w.list && header.code == NM_CUSTOMDRAW) {
    return Answer(
        w.hwnd,
        win32::DrawRow(w, *reinterpret_cast<NMLVCUSTOMDRAW *>(const_cast<NMHDR *>(&header))));
  }
  return FALSE;
}

INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    HWND list = GetDlgItem(hwnd, VANTREL_IDC_LIST);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    return TRUE;
  }
  auto *w = reinterpret_cast<DialogWindow *>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!w) return FALSE;
  switch (message) {
    case VANTREL_WM_TRANSFER_PROGRESS:
      w->pumpPosted.store(false);
      if (!w->ended && w->dialog) w->dialog->pump(w->dialog->dialog);
      return TRUE;
    case WM_COMMAND:
      // Escape arrives as IDCANCEL; the model decides what it means.
      if (LOWORD(wParam) == IDCANCEL && w->dialog) w->dialog->cancel(w->dialog->dialog);
      return TRUE;
    case WM_CLOSE:
      if (w->closeEnabled && w->dialog) w->dialog->cancel(w->dialog->dialog);
      return TRUE;
    case WM_NOTIFY:
      return Notify(*w, *reinterpret_cast<const NMHDR *>(lParam));
    case WM_SIZE:
      if (w->list) win32::Layout(*w);
      return TRUE;
    case WM_SIZING:
      // The user drags the frame: from now on the window keeps their size.
      w->userSized = true;
      return FALSE;
    case WM_GETMINMAXINFO:
      win32::SetMinimumSize(*w, *reinterpret_cast<MINMAXINFO *>(lParam));
      return TRUE;
    case WM_DPICHANGED:
      // The dialog manager goes on to scale the frame and the controls.
      win32::ChangeDpi(*w, HIWORD(wParam));
      return FALSE;
    default:
      return FALSE;
  }
}

int Start() {
  // The tooltips come from the common controls' bar classes, beside the
  // list view class that start-up prepares.
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               OwnInstance(), nullptr);
  if (!probe) return 0;
  DestroyWindow(probe);
  return 1;
}

void *CreateKind(uint64_t parentWindow, int kind) {
  const int resource =
      kind == VANTREL_WINDOW_KIND_DEVICE_LIST ? VANTREL_IDD_DEVICE_LIST : VANTREL_IDD_PROGRESS;
  auto *w = new DialogWindow;
  HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(parentWindow));
  if (owner && !IsWindow(owner)) owner = nullptr;
  // The window and everything in it are made aware of their monitor's
  // scale; the thread goes back to what it was.
  win32::PerMonitorDpiScope aware;
  w->hwnd = CreateDialogParamW(OwnInstance(), MAKEINTRESOURCEW(resource), owner, DialogProc,
                               reinterpret_cast<LPARAM>(w));
  if (!w->hwnd) {
    delete w;
    return nullptr;
  }
  // Which resource the window came from, for whoever inspects it from
  // outside (the window tests do).
  SetPropW(w->hwnd, VANTREL_DIALOG_PROP, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(resource)));
  w->list = GetDlgItem(w->hwnd, VANTREL_IDC_LIST);
  // Only the progress window sums its run up below the list.
  win32::PrepareLayout(*w, kind == VANTREL_WINDOW_KIND_PROGRESS);
  win32::LoadRowMarks(*w);
  win32::AttachRowTips(*w);
  return w;
}

void *Create(uint64_t parentWindow) {
  return CreateKind(parentWindow, VANTREL_WINDOW_KIND_PROGRESS);
}

void Destroy(void *window) {
  DialogWindow *w = Of(window);
  if (w->hwnd) {
    RemovePropW(w->hwnd, VANTREL_DIALOG_PROP);
    DestroyWindow(w->hwnd);
  }
  delete w;
}

void SetCaption(void *window, const char *text) {
  SetWindowTextW(Of(window)->hwnd, win32::Wide(text).c_str());
}

void AddColumn(void *window, const char *heading, int widthPixels) {
  DialogWindow *w = Of(window);
  std::wstring text = win32::Wide(heading);
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  // Pixels as on a desktop at 100%; a scaled one gets them scaled alike.
  column.cx = win32::Scaled(*w, widthPixels);
  column.pszText = text.data();
  const int index = static_cast<int>(w->widths.size());
  column.iSubItem = index;
  // Only the last column takes what is left of the width.
  if (index > 0) {
    SendMessageW(w->list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index - 1),
                 MAKELPARAM(win32::Scaled(*w, w->widths.back()), 0));
  }
  SendMessageW(w->list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(&column));
  w->widths.push_back(widthPixels);
  win32::FillLastColumn(*w);
}

// Rows come into being in order; the window grows with them.
bool EnsureRow(DialogWindow &w, int row) {
  int count = static_cast<int>(SendMessageW(w.list, LVM_GETITEMCOUNT, 0, 0));
  if (count > row) return true;
  while (count <= row) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = count;
    item.pszText = const_cast<LPWSTR>(L"");
    if (SendMessageW(w.list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) < 0) return false;
    ++count;
  }
  w.rows.resize(static_cast<std::size_t>(count));
  win32::FitRows(w);
  win32::FillLastColumn(w);
  return true;
}

void SetCell(void *window, int row, int column, const char *text) {
  DialogWindow *w = Of(window);
  if (row < 0 || column < 0 || column >= static_cast<int>(w->widths.size())) return;
  if (!EnsureRow(*w, row)) return;
  std::wstring wide = win32::Wide(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = wide.data();
  SendMessageW(w->list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&item));
}

void SetRowState(void *window, int row, int outcome, int done, int total, const char *reason) {
  DialogWindow *w = Of(window);
  if (row < 0 || !EnsureRow(*w, row)) return;
  win32::RowDraw &r = w->rows[static_cast<std::size_t>(row)];
  r = {outcome, done, total, win32::Wide(reason)};
  if (w->tipRow == row) win32::ForgetRowTip(*w);
  SendMessageW(w->list, LVM_REDRAWITEMS, static_cast<WPARAM>(row), row);
}

void SetSummary(void *window, const char *text) {
  DialogWindow *w = Of(window);
  if (w->status) SetWindowTextW(w->status, win32::Wide(text).c_str());
}

void ShowRow(void *window, int row) {
  DialogWindow *w = Of(window);
  if (w->userScrolled || row < 0) return;
  SendMessageW(w->list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void SetCloseEnabled(void *window, int enabled) {
  DialogWindow *w = Of(window);
  w->closeEnabled = enabled != 0;
  EnableMenuItem(GetSystemMenu(w->hwnd, FALSE), SC_CLOSE,
                 MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void ShowWarning(void *window, const char *text, const char *caption) {
  DialogWindow *w = Of(window);
  // One box at a time: Escape pressed while it shows goes to the box.
  if (w->warningShown) return;
  w->warningShown = true;
  // The box runs its own loop, which keeps delivering the progress posts.
  MessageBoxW(w->hwnd, win32::Wide(text).c_str(), win32::Wide(caption).c_str(),
              MB_OK | MB_ICONWARNING);
  w->warningShown = false;
}

void EndDialog(void *window, int result) {
  DialogWindow *w = Of(window);
  w->ended = true;
  w->result = result;
  PostMessageW(w->hwnd, WM_NULL, 0, 0);
}

void Wake(void *self) {
  // Any thread. One pending post is enough for any number of messages.
  auto *w = static_cast<DialogWindow *>(self);
  if (!w->pumpPosted.exchange(true)) PostMessageW(w->hwnd, VANTREL_WM_TRANSFER_PROGRESS, 0, 0);
}

int RunModal(void *window, const VtDialogCalls *dialog) {
  DialogWindow *w = Of(window);
  // What runs here outside the window's own messages (the opening, its
  // sizing) measures in the window's terms.
  win32::PerMonitorDpiScope aware;
  w->dialog = dialog;
  dialog->setWake(dialog->dialog, Wake, w);
  dialog->open(dialog->dialog);
  // Modal to its owner as a dialog box is: the owner takes no input meanwhile.
  HWND owner = GetWindow(w->hwnd, GW_OWNER);
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  win32::FitRows(*w);
  w->shown = true;
  ShowWindow(w->hwnd, SW_SHOW);
  SetForegroundWindow(w->hwnd);
  MSG message;
  while (!w->ended && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(w->hwnd, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  dialog->setWake(dialog->dialog, nullptr, nullptr);
  // The owner comes back before the dialog goes, so that it, not some
  // other program, becomes the active window.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  ShowWindow(w->hwnd, SW_HIDE);
  w->dialog = nullptr;
  return w->result;
}

// Tests read the window through window messages from outside.
int TestDescribe(char *, size_t, int) { return 0; }
int TestSaveImage(const char *, int) { return 0; }

const VtWindowPlugin kView = {
    VANTREL_WINDOW_PLUGIN_ABI,
    sizeof(VtWindowPlugin),
    Start,
    Create,
    Destroy,
    SetCaption,
    AddColumn,
    SetCell,
    SetCloseEnabled,
    ShowWarning,
    EndDialog,
    RunModal,
    TestDescribe,
    TestSaveImage,
    CreateKind,
    SetRowState,
    SetSummary,
    ShowRow,
};

}  // namespace

// Start() answers whether a window can be made at all: without a desktop
// (a service, or Wine without a display) every run goes headless instead.
const VtWindowPlugin *BuiltInWindowView() { return &kView; }

}  // namespace vantrel
