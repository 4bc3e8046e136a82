// The GTK 3 dialog behind the window plugin: a caption, a list with grid
// lines and full-row selection, Close refused while workers run, Escape as
// the cancel command, and a non-blocking warning box. Beside the cells it
// draws each row's bar, outcome and reason, and below the list the run's
// summary; it opens tall enough for its rows and resizes with the list.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "ui/gtk/row_marks.h"
#include "ui/window_plugin_abi.h"

namespace vantrel::gtk {

class GtkDialogWindow {
 public:
  // withSummary: a line below the list for the run's summary (the progress
  // window has one, the device list window none).
  GtkDialogWindow(uint64_t parentWindow, bool withSummary);
  ~GtkDialogWindow();
  GtkDialogWindow(const GtkDialogWindow &) = delete;
  GtkDialogWindow &operator=(const GtkDialogWindow &) = delete;

  void SetCaption(const char *text);
  void AddColumn(const char *heading, int widthPixels);
  void SetCell(int row, int column, const char *text);
  void SetRowState(int row, int outcome, int done, int total, const char *reason);
  void SetSummary(const char *text);
  void ShowRow(int row);
  void SetCloseEnabled(bool enabled);
  void ShowWarning(const char *text, const char *caption);
  void EndDialog(int result);
  int RunModal(const VtDialogCalls &dialog);

  // For the test hooks.
  std::string Describe() const;
  bool SavePng(const char *path) const;

 private:
  static void Wake(void *self);
  static gboolean PumpIdle(gpointer self);
  static gboolean OnKey(GtkWidget *, GdkEventKey *event, gpointer self);
  static gboolean OnDelete(GtkWidget *, GdkEvent *, gpointer self);
  static gboolean OnConfigure(GtkWidget *, GdkEventConfigure *event, gpointer self);
  static gboolean OnUserScroll(GtkWidget *, GdkEvent *, gpointer self);
  static gboolean OnListKey(GtkWidget *, GdkEventKey *event, gpointer self);
  static gboolean OnFirstFocus(GtkWidget *, GdkEvent *, gpointer self);
  static void OnListSize(GtkAdjustment *, gpointer self);
  void AddProgressColumn(GtkTreeViewColumn *column);
  bool RowAt(int row, GtkTreeIter &iter);
  void MakeTransient();
  void FitRows();
  std::string DescribeRows() const;
  std::string DescribeLayout() const;

  uint64_t parent_;
  GtkWidget *window_;
  GtkWidget *scroller_;
  GtkWidget *tree_;
  GtkWidget *summary_ = nullptr;
  GtkListStore *store_;
  GtkWidget *warning_ = nullptr;
  GMainLoop *loop_;
  RowMarks marks_;
  const VtDialogCalls *dialog_ = nullptr;
  std::atomic<bool> pumpScheduled_{false};
  bool closeEnabled_ = true;
  bool ended_ = false;
  bool shown_ = false;
  // The height last asked for (the opening one first), whether the window
  // has taken it, and whether someone else (the user) has sized it since.
  int askedHeight_ = 292;
  bool heightTaken_ = false;
  bool userSized_ = false;
  bool userScrolled_ = false;
  int result_ = 0;
  int columns_ = 0;
  int rows_ = 0;
};

// The window of the run in progress, on the window's thread; null between
// runs.
GtkDialogWindow *CurrentWindow();

}  // namespace vantrel::gtk
