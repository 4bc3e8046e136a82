// The state of one Win32 dialog of the built-in view, shared by the files
// that lay it out, draw its rows and show their tooltips.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <vector>

#include "ui/window_plugin_abi.h"

namespace vantrel::win32 {

// The list column that holds a row's progress, and with it its bar.
inline constexpr int kProgressCell = 2;

// What is drawn beside a row's cells.
struct RowDraw {
  int outcome = -1;  // VANTREL_ROW_*, -1 before any
  int done = 0;
  int total = 0;
  std::wstring reason;
};

struct DialogWindow {
  HWND hwnd = nullptr;
  HWND list = nullptr;
  HWND status = nullptr;  // the progress window's summary line
  HWND tip = nullptr;     // the failed rows' tooltip
  WNDPROC listProc = nullptr;
  std::vector<int> widths;  // the columns' widths as asked, at 96 dots per inch
  std::vector<RowDraw> rows;
  int tipRow = -1;
  int dpi = 96;
  SIZE opened{};  // the window's size as the resource made it
  HICON errorIcon = nullptr;
  bool closeEnabled = true;
  bool ended = false;
  bool warningShown = false;
  bool shown = false;
  bool userSized = false;
  bool userScrolled = false;
  int result = 0;
  const VtDialogCalls *dialog = nullptr;
  std::atomic<bool> pumpPosted{false};
};

std::wstring Wide(const char *utf8);
int Scaled(const DialogWindow &w, int pixelsAt96);

// dialog_layout.cpp
void PrepareLayout(DialogWindow &w, bool withStatusLine);
void FitRows(DialogWindow &w);
void Layout(DialogWindow &w);
void FillLastColumn(DialogWindow &w);
void SetMinimumSize(const DialogWindow &w, MINMAXINFO &info);
void ChangeDpi(DialogWindow &w, int dpi);

// row_drawing.cpp: a list view custom-draw notification; its result.
LRESULT DrawRow(DialogWindow &w, NMLVCUSTOMDRAW &draw);
void LoadRowMarks(DialogWindow &w);

// row_tips.cpp
void AttachRowTips(DialogWindow &w);
void ForgetRowTip(DialogWindow &w);

}  // namespace vantrel::win32
