// The Win32 view of the window models: a dialog made from the library's own
// resource (101 for the progress window, 102 for the device list window)
// with its one list view, owned by the host's window, run by a modal loop
// on the calling thread. It is the same table of calls the GTK
// view offers, built into the library, so the models drive both alike.
#include "ui/builtin_view.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>

#include "ui/win32/dialog_ids.h"

namespace vantrel {

namespace {

std::wstring Wide(const char *utf8) {
  if (!utf8 || !*utf8) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 1) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

HINSTANCE OwnInstance() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&OwnInstance), &module);
  return module;
}

struct DialogWindow {
  HWND hwnd = nullptr;
  HWND list = nullptr;
  int columns = 0;
  bool closeEnabled = true;
  bool ended = false;
  bool warningShown = false;
  int result = 0;
  const VtDialogCalls *dialog = nullptr;
  std::atomic<bool> pumpPosted{false};
};

DialogWindow *Of(void *window) { return static_cast<DialogWindow *>(window); }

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
    default:
      return FALSE;
  }
}

int Start() {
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
  return w;
}

void *Create(uint64_t parentWindow) { return CreateKind(parentWindow, VANTREL_WINDOW_KIND_PROGRESS); }

void Destroy(void *window) {
  DialogWindow *w = Of(window);
  if (w->hwnd) {
    RemovePropW(w->hwnd, VANTREL_DIALOG_PROP);
    DestroyWindow(w->hwnd);
  }
  delete w;
}

void SetCaption(void *window, const char *text) {
  SetWindowTextW(Of(window)->hwnd, Wide(text).c_str());
}

void AddColumn(void *window, const char *heading, int widthPixels) {
  DialogWindow *w = Of(window);
  std::wstring text = Wide(heading);
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = widthPixels;
  column.pszText = text.data();
  column.iSubItem = w->columns;
  SendMessageW(w->list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(w->columns),
               reinterpret_cast<LPARAM>(&column));
  ++w->columns;
}

void SetCell(void *window, int row, int column, const char *text) {
  DialogWindow *w = Of(window);
  if (row < 0 || column < 0 || column >= w->columns) return;
  int count = static_cast<int>(SendMessageW(w->list, LVM_GETITEMCOUNT, 0, 0));
  while (count <= row) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = count;
    item.pszText = const_cast<LPWSTR>(L"");
    if (SendMessageW(w->list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) < 0) return;
    ++count;
  }
  std::wstring wide = Wide(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = wide.data();
  SendMessageW(w->list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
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
  MessageBoxW(w->hwnd, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONWARNING);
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
  w->dialog = dialog;
  dialog->setWake(dialog->dialog, Wake, w);
  dialog->open(dialog->dialog);
  // Modal to its owner as a dialog box is: the owner takes no input meanwhile.
  HWND owner = GetWindow(w->hwnd, GW_OWNER);
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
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
    VANTREL_WINDOW_PLUGIN_ABI, sizeof(VtWindowPlugin), Start,    Create,  Destroy,
    SetCaption,                AddColumn,              SetCell,  SetCloseEnabled,
    ShowWarning,               EndDialog,              RunModal, TestDescribe,
    TestSaveImage,             CreateKind,             nullptr,  nullptr,
    nullptr,
};

}  // namespace

// Start() answers whether a window can be made at all: without a desktop
// (a service, or Wine without a display) every run goes headless instead.
const VtWindowPlugin *BuiltInWindowView() { return &kView; }

}  // namespace vantrel
