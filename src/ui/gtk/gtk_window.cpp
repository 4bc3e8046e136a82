/*
 * Shows a modal list window in a nested GTK main loop and carries a dialog's calls to it. RunModal
 * registers the wake, opens the dialog and runs the loop until EndDialog stops it. Wake may come
 * from a worker thread and only schedules an idle call; PumpIdle then lets the dialog update the
 * widgets on the window's thread. Escape and an enabled Close go to the dialog's cancel call, so
 * the dialog decides when the window ends.
 */
#include "ui/gtk/gtk_window.h"

#include <gdk/gdkx.h>

#include <sstream>

namespace vantrel::gtk {

namespace {

// 320 x 180 dialog units of the classic dialog font, in pixels.
constexpr int kWidth = 480;
constexpr int kHeight = 292;
// Both the width of the list store and the limit on visible columns; the two must agree, since
// each view column reads the store column of the same index.
constexpr int kMaxColumns = 8;

// Set only while RunModal is running, so a request from the test hooks finds no window between
// runs.
GtkDialogWindow *current = nullptr;

// A list store's column types are fixed when it is made, so all the text columns exist before the
// first AddColumn.
GtkListStore *NewStore() {
  GType types[kMaxColumns];
  for (auto &t : types) t = G_TYPE_STRING;
  return gtk_list_store_newv(kMaxColumns, types);
}

}  // namespace

GtkDialogWindow *CurrentWindow() { return current; }

GtkDialogWindow::GtkDialogWindow(uint64_t parentWindow)
    : parent_(parentWindow),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      tree_(gtk_tree_view_new()),
      store_(NewStore()),
      loop_(g_main_loop_new(nullptr, FALSE)) {
  // GTK holds its own reference to a toplevel window. This extra one keeps window_ valid through
  // gtk_widget_destroy until the destructor releases it.
  g_object_ref_sink(window_);
  gtk_window_set_title(GTK_WINDOW(window_), "Dialog");
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  // The tree view takes its own reference to the store; the one held in store_ is released in the
  // destructor.
  gtk_tree_view_set_model(GTK_TREE_VIEW(tree_), GTK_TREE_MODEL(store_));
  gtk_tree_view_set_grid_lines(GTK_TREE_VIEW(tree_), GTK_TREE_VIEW_GRID_LINES_BOTH);
  gtk_tree_view_set_headers_clickable(GTK_TREE_VIEW(tree_), FALSE);
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(tree_), FALSE);
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree_)),
                              GTK_SELECTION_SINGLE);
  GtkWidget *scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(scroller), tree_);
  gtk_container_add(GTK_CONTAINER(window_), scroller);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
}

GtkDialogWindow::~GtkDialogWindow() {
  // A pump scheduled by the last post may still be pending.
  while (g_source_remove_by_user_data(this)) {
  }
  // Destroying the box also sets warning_ to null through its destroy handler, which writes into
  // this object and so must run while it still exists.
  if (warning_) gtk_widget_destroy(warning_);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
  g_object_unref(store_);
  g_main_loop_unref(loop_);
}

void GtkDialogWindow::SetCaption(const char *text) {
  gtk_window_set_title(GTK_WINDOW(window_), text);
}

void GtkDialogWindow::AddColumn(const char *heading, int widthPixels) {
  // A ninth column would have no store column behind it, so it is ignored.
  if (columns_ >= kMaxColumns) return;
  GtkCellRenderer *renderer = gtk_cell_renderer_text_new();
  // The value passes through variable arguments, where a float property is read as a double; a
  // plain 0 would be read wrongly.
  g_object_set(renderer, "xalign", 0.0, nullptr);
  GtkTreeViewColumn *column =
      gtk_tree_view_column_new_with_attributes(heading, renderer, "text", columns_, nullptr);
  // The given pixel width counts only with fixed sizing; otherwise GTK would size the column by
  // its contents.
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(column, widthPixels);
  gtk_tree_view_column_set_alignment(column, 0.0);
  gtk_tree_view_column_set_resizable(column, TRUE);
  gtk_tree_view_append_column(GTK_TREE_VIEW(tree_), column);
  ++columns_;
}

void GtkDialogWindow::SetCell(int row, int column, const char *text) {
  // The limit is the store's width, not columns_, so a cell may be filled before its column is
  // added.
  if (row < 0 || column < 0 || column >= kMaxColumns) return;
  GtkTreeIter iter;
  // Rows are added up to the one asked for: with 1 row present, row 3 appends three, leaving rows
  // 1 and 2 blank.
  while (rows_ <= row) {
    gtk_list_store_append(store_, &iter);
    ++rows_;
  }
  // Looked up again because the loop sets iter only when it has appended a row.
  if (!gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_), &iter, nullptr, row)) return;
  gtk_list_store_set(store_, &iter, column, text, -1);
}

void GtkDialogWindow::SetCloseEnabled(bool enabled) {
  closeEnabled_ = enabled;
  // This only asks the window manager to drop its close button, so OnDelete checks closeEnabled_
  // as well.
  gtk_window_set_deletable(GTK_WINDOW(window_), enabled ? TRUE : FALSE);
}

void GtkDialogWindow::ShowWarning(const char *text, const char *caption) {
  // One warning at a time: pressing Escape again brings the same one back.
  if (warning_) {
    gtk_window_present(GTK_WINDOW(warning_));
    return;
  }
  // The text goes in as an argument to "%s", so a percent sign in it is shown as it stands.
  warning_ = gtk_message_dialog_new(GTK_WINDOW(window_),
                                    static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL |
                                                                GTK_DIALOG_DESTROY_WITH_PARENT),
                                    GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(warning_), caption);
  g_signal_connect(warning_, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  // Clears warning_ however the box is destroyed, so the next call builds a new one instead of
  // presenting a dead widget.
  g_signal_connect(warning_, "destroy", G_CALLBACK(gtk_widget_destroyed), &warning_);
  // Shown without a loop of its own, so the call returns at once and pumps go on behind the box.
  gtk_widget_show_all(warning_);
}

void GtkDialogWindow::EndDialog(int result) {
  // Recorded apart from the quit, because quitting a loop that has not started yet has no effect
  // on a later run.
  ended_ = true;
  result_ = result;
  g_main_loop_quit(loop_);
}

void GtkDialogWindow::MakeTransient() {
  GdkDisplay *display = gtk_widget_get_display(window_);
  // The parent is an X11 window id, so it means nothing on another display type such as Wayland;
  // the window then stays without an owner.
  if (parent_ == 0 || !GDK_IS_X11_DISPLAY(display)) return;
  GdkWindow *owner =
      gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(parent_));
  // Null when the X server no longer knows the window.
  if (!owner) return;
  gdk_window_set_transient_for(gtk_widget_get_window(window_), owner);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ON_PARENT);
  g_object_unref(owner);
}

int GtkDialogWindow::RunModal(const VtDialogCalls &dialog) {
  dialog_ = &dialog;
  current = this;
  // Set before open, which may start a worker that posts at once.
  dialog.setWake(dialog.dialog, Wake, this);
  // Creates the GdkWindow that MakeTransient needs, without showing it yet.
  gtk_widget_realize(window_);
  MakeTransient();
  dialog.open(dialog.dialog);
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
  // open may already have ended the dialog, and the loop would then have nothing left to stop it.
  // ended_ is not reset, so an object serves one run.
  if (!ended_) g_main_loop_run(loop_);
  // Detached before dialog_ is cleared, so later posts are no longer directed at this window.
  dialog.setWake(dialog.dialog, nullptr, nullptr);
  gtk_widget_hide(window_);
  current = nullptr;
  dialog_ = nullptr;
  return result_;
}

void GtkDialogWindow::Wake(void *self) {
  // Any thread. One pending pump is enough for any number of posts.
  auto *w = static_cast<GtkDialogWindow *>(self);
  // Only the post that turns the flag from false to true adds an idle call; g_idle_add may be
  // called from any thread.
  if (!w->pumpScheduled_.exchange(true)) g_idle_add(PumpIdle, w);
}

gboolean GtkDialogWindow::PumpIdle(gpointer self) {
  auto *w = static_cast<GtkDialogWindow *>(self);
  // Cleared before pumping, so a post that arrives during the pump schedules another. Cleared
  // afterwards, that post could stay in the queue unseen.
  w->pumpScheduled_.store(false);
  if (!w->ended_ && w->dialog_) w->dialog_->pump(w->dialog_->dialog);
  return G_SOURCE_REMOVE;
}

gboolean GtkDialogWindow::OnKey(GtkWidget *, GdkEventKey *event, gpointer self) {
  auto *w = static_cast<GtkDialogWindow *>(self);
  // Other keys return FALSE and reach GTK's own handling. Escape does not depend on closeEnabled_,
  // so it can cancel while Close is still refused.
  if (event->keyval != GDK_KEY_Escape || !w->dialog_) return FALSE;
  w->dialog_->cancel(w->dialog_->dialog);
  return TRUE;
}

gboolean GtkDialogWindow::OnDelete(GtkWidget *, GdkEvent *, gpointer self) {
  // The window closes only through the model; Close, once enabled, is the
  // cancel command, and before that it does nothing.
  auto *w = static_cast<GtkDialogWindow *>(self);
  if (w->closeEnabled_ && w->dialog_) w->dialog_->cancel(w->dialog_->dialog);
  return TRUE;
}

std::string GtkDialogWindow::Describe() const {
  std::ostringstream out;
  out << "title=" << gtk_window_get_title(GTK_WINDOW(window_)) << "\n";
  out << "visible=" << (gtk_widget_get_visible(window_) ? 1 : 0) << "\n";
  out << "modal=" << (gtk_window_get_modal(GTK_WINDOW(window_)) ? 1 : 0) << "\n";
  out << "deletable=" << (gtk_window_get_deletable(GTK_WINDOW(window_)) ? 1 : 0) << "\n";
  out << "grid=" << (gtk_tree_view_get_grid_lines(GTK_TREE_VIEW(tree_)) ==
                             GTK_TREE_VIEW_GRID_LINES_BOTH
                         ? "both"
                         : "other")
      << "\n";
  // Counts the columns in the view, so store columns without a heading are left out.
  const int columns = static_cast<int>(gtk_tree_view_get_n_columns(GTK_TREE_VIEW(tree_)));
  for (int c = 0; c < columns; ++c) {
    GtkTreeViewColumn *column = gtk_tree_view_get_column(GTK_TREE_VIEW(tree_), c);
    out << "column=" << gtk_tree_view_column_get_title(column) << "|"
        << gtk_tree_view_column_get_fixed_width(column) << "\n";
  }
  GtkTreeModel *model = gtk_tree_view_get_model(GTK_TREE_VIEW(tree_));
  GtkTreeIter iter;
  for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter)) {
    out << "row=";
    for (int c = 0; c < columns; ++c) {
      gchar *text = nullptr;
      // Returns a copy of the text, or null for a cell never set; the copy is freed after
      // printing.
      gtk_tree_model_get(model, &iter, c, &text, -1);
      out << (c ? "|" : "") << (text ? text : "");
      g_free(text);
    }
    out << "\n";
  }
  if (warning_) {
    gchar *text = nullptr;
    g_object_get(warning_, "text", &text, nullptr);
    out << "warning=" << (text ? text : "") << "|" << gtk_window_get_title(GTK_WINDOW(warning_))
        << "\n";
    g_free(text);
  }
  return out.str();
}

bool GtkDialogWindow::SavePng(const char *path) const {
  // What the X server shows, header row included; the window must be
  // mapped, which it is while it runs.
  GdkWindow *shown = gtk_widget_get_window(window_);
  // There is no GdkWindow until the widget is realized.
  if (!shown) return false;
  const int width = gdk_window_get_width(shown);
  const int height = gdk_window_get_height(shown);
  GdkPixbuf *image = gdk_pixbuf_get_from_window(shown, 0, 0, width, height);
  if (!image) return false;
  const bool ok = gdk_pixbuf_save(image, path, "png", nullptr, nullptr) == TRUE;
  g_object_unref(image);
  return ok;
}

}  // namespace vantrel::gtk
