// The GTK 3 dialog behind the window plugin: a caption, a list with grid
// lines and full-row selection, Close refused while workers run, Escape as
// the cancel command, and a non-blocking warning box.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "ui/window_plugin_abi.h"

namespace vantrel::gtk {

class GtkDialogWindow {
 public:
  explicit GtkDialogWindow(uint64_t parentWindow);
  ~GtkDialogWindow();
  GtkDialogWindow(const GtkDialogWindow &) = delete;
  GtkDialogWindow &operator=(const GtkDialogWindow &) = delete;

  void SetCaption(const char *text);
  void AddColumn(const char *heading, int widthPixels);
  void SetCell(int row, int column, const char *text);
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
  void MakeTransient();

  uint64_t parent_;
  GtkWidget *window_;
  GtkWidget *tree_;
  GtkListStore *store_;
  GtkWidget *warning_ = nullptr;
  GMainLoop *loop_;
  const VtDialogCalls *dialog_ = nullptr;
  std::atomic<bool> pumpScheduled_{false};
  bool closeEnabled_ = true;
  bool ended_ = false;
  int result_ = 0;
  int columns_ = 0;
  int rows_ = 0;
};

// The window of the run in progress, on the window's thread; null between
// runs.
GtkDialogWindow *CurrentWindow();

}  // namespace vantrel::gtk
