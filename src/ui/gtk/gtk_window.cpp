#include "ui/gtk/gtk_window.h"

#include <cairo-gobject.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/gtk/row_progress_renderer.h"
#include "ui/gtk/store_columns.h"

namespace vantrel::gtk {

namespace {

// About 320 x 180 dialog units of the classic dialog font, in pixels, a
// little wider so that a finished progress cell ("8 / 8 (100%), Netowrk
// error") fits beside its mark: the size the window opens at, growing from
// there for its rows.
constexpr int kWidth = 540;
constexpr int kHeight = 292;
// Kept free above and below the window when it grows to the work area,
// where a title bar and the desktop's panels may be.
constexpr int kScreenMargin = 32;
constexpr int kSummaryMargin = 4;

GtkDialogWindow *&TheCurrentWindow() {
  static GtkDialogWindow *current = nullptr;
  return current;
}

GtkListStore *NewStore() {
  GType types[kStoreColumns];
  for (int c = 0; c < kMaxColumns; ++c) types[c] = G_TYPE_STRING;
  types[kBarValue] = G_TYPE_INT;
  types[kBarShown] = G_TYPE_BOOLEAN;
  types[kBarFailed] = G_TYPE_BOOLEAN;
  types[kTextShown] = G_TYPE_BOOLEAN;
  types[kMark] = CAIRO_GOBJECT_TYPE_SURFACE;
  types[kTooltip] = G_TYPE_STRING;
  types[kForeground] = GDK_TYPE_RGBA;
  types[kBackground] = GDK_TYPE_RGBA;
  types[kOutcome] = G_TYPE_INT;
  return gtk_list_store_newv(kStoreColumns, types);
}

GtkWidget *NewSummary() {
  GtkWidget *label = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  for (auto set : {gtk_widget_set_margin_start, gtk_widget_set_margin_end,
                   gtk_widget_set_margin_top, gtk_widget_set_margin_bottom}) {
    set(label, kSummaryMargin);
  }
  return label;
}

// A failed row's bar in the theme's error colour, its text as readable on
// it as on the theme's own bar.
void StyleFailedBars(GtkWidget *tree) {
  GtkCssProvider *css = gtk_css_provider_new();
  const std::string rule = std::string("treeview.view.progressbar.") + kFailedBarClass +
                           " { background-image: none; background-color: @error_color;"
                           " border-color: @error_color; color: @theme_selected_fg_color; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(tree), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

}  // namespace

GtkDialogWindow *CurrentWindow() { return TheCurrentWindow(); }

GtkDialogWindow::GtkDialogWindow(uint64_t parentWindow, bool withSummary)
    : parent_(parentWindow),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      scroller_(gtk_scrolled_window_new(nullptr, nullptr)),
      tree_(gtk_tree_view_new()),
      store_(NewStore()),
      loop_(g_main_loop_new(nullptr, FALSE)) {
  g_object_ref_sink(window_);
  gtk_window_set_title(GTK_WINDOW(window_), "Dialog");
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_tree_view_set_model(GTK_TREE_VIEW(tree_), GTK_TREE_MODEL(store_));
  gtk_tree_view_set_grid_lines(GTK_TREE_VIEW(tree_), GTK_TREE_VIEW_GRID_LINES_BOTH);
  gtk_tree_view_set_headers_clickable(GTK_TREE_VIEW(tree_), FALSE);
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(tree_), FALSE);
  gtk_tree_view_set_tooltip_column(GTK_TREE_VIEW(tree_), kTooltip);
  StyleFailedBars(tree_);
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree_)),
                              GTK_SELECTION_SINGLE);
  // A scroll bar that shows when rows are out of view, not only under the
  // pointer.
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller_), FALSE);
  gtk_container_add(GTK_CONTAINER(scroller_), tree_);
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), scroller_, TRUE, TRUE, 0);
  if (withSummary) {
    summary_ = NewSummary();
    gtk_box_pack_start(GTK_BOX(box), summary_, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(window_), box);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(tree_, "scroll-event", G_CALLBACK(OnUserScroll), this);
  g_signal_connect(tree_, "key-press-event", G_CALLBACK(OnListKey), this);
  g_signal_connect_after(tree_, "focus-in-event", G_CALLBACK(OnFirstFocus), this);
  GtkWidget *bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scroller_));
  g_signal_connect(bar, "button-press-event", G_CALLBACK(OnUserScroll), this);
  g_signal_connect(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_)), "changed",
                   G_CALLBACK(OnListSize), this);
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
  if (columns_ >= kMaxColumns) return;
  GtkTreeViewColumn *column = gtk_tree_view_column_new();
  gtk_tree_view_column_set_title(column, heading);
  if (columns_ == kProgressCell) {
    AddProgressColumn(column);
  } else {
    GtkCellRenderer *renderer = gtk_cell_renderer_text_new();
    g_object_set(renderer, "xalign", 0.0, nullptr);
    gtk_tree_view_column_pack_start(column, renderer, TRUE);
    gtk_tree_view_column_set_attributes(column, renderer, "text", columns_, "foreground-rgba",
                                        kForeground, "cell-background-rgba", kBackground, nullptr);
  }
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(column, widthPixels);
  gtk_tree_view_column_set_alignment(column, 0.0);
  gtk_tree_view_column_set_resizable(column, TRUE);
  // No column expands, so the tree view gives the last one what is left
  // of the width: no empty column follows it.
  gtk_tree_view_append_column(GTK_TREE_VIEW(tree_), column);
  ++columns_;
}

// The progress cell: a mark for the outcome, then the cell's text on a bar
// filled by the row's count, or the text alone for a row without one.
void GtkDialogWindow::AddProgressColumn(GtkTreeViewColumn *column) {
  GtkCellRenderer *mark = gtk_cell_renderer_pixbuf_new();
  gtk_cell_renderer_set_fixed_size(mark, RowMarks::kMarkSize + 4, -1);
  g_object_set(mark, "xalign", 0.0, nullptr);
  gtk_tree_view_column_pack_start(column, mark, FALSE);
  gtk_tree_view_column_set_attributes(column, mark, "surface", kMark, "cell-background-rgba",
                                      kBackground, nullptr);
  GtkCellRenderer *text = gtk_cell_renderer_text_new();
  g_object_set(text, "xalign", 0.0, nullptr);
  gtk_tree_view_column_pack_start(column, text, TRUE);
  gtk_tree_view_column_set_attributes(column, text, "text", kProgressCell, "visible", kTextShown,
                                      "foreground-rgba", kForeground, "cell-background-rgba",
                                      kBackground, nullptr);
  GtkCellRenderer *bar = NewRowProgressRenderer();
  g_object_set(bar, "text-xalign", 0.0, nullptr);
  gtk_tree_view_column_pack_start(column, bar, TRUE);
  gtk_tree_view_column_set_attributes(column, bar, "text", kProgressCell, "value", kBarValue,
                                      "visible", kBarShown, "failed", kBarFailed,
                                      "cell-background-rgba", kBackground, nullptr);
}

bool GtkDialogWindow::RowAt(int row, GtkTreeIter &iter) {
  if (row < 0) return false;
  while (rows_ <= row) {
    gtk_list_store_insert_with_values(store_, &iter, -1, kTextShown, TRUE, kOutcome, -1, -1);
    ++rows_;
  }
  return gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_), &iter, nullptr, row) == TRUE;
}

void GtkDialogWindow::SetCell(int row, int column, const char *text) {
  GtkTreeIter iter;
  if (column < 0 || column >= kMaxColumns || !RowAt(row, iter)) return;
  gtk_list_store_set(store_, &iter, column, text, -1);
}

void GtkDialogWindow::SetRowState(int row, int outcome, int done, int total, const char *reason) {
  GtkTreeIter iter;
  if (!RowAt(row, iter)) return;
  const bool bar = total > 0;
  const int percent =
      bar ? static_cast<int>(std::clamp<int64_t>(int64_t{done} * 100 / total, 0, 100)) : 0;
  const bool failed = outcome == VANTREL_ROW_FAILED;
  cairo_surface_t *mark = failed                        ? marks_.FailedMark()
                          : outcome == VANTREL_ROW_DONE ? marks_.DoneMark()
                                                        : nullptr;
  // Tooltips are markup; a reason is plain text.
  gchar *tooltip = failed && reason && *reason ? g_markup_escape_text(reason, -1) : nullptr;
  gtk_list_store_set(store_, &iter, kBarShown, bar, kTextShown, !bar, kBarFailed, failed, kBarValue,
                     percent, kMark, mark, kTooltip, tooltip, kForeground,
                     failed ? &marks_.ErrorText() : nullptr, kBackground,
                     failed ? &marks_.ErrorBackground() : nullptr, kOutcome, outcome, -1);
  g_free(tooltip);
}

void GtkDialogWindow::SetSummary(const char *text) {
  if (summary_) gtk_label_set_text(GTK_LABEL(summary_), text);
}

void GtkDialogWindow::ShowRow(int row) {
  if (userScrolled_ || row < 0 || row >= rows_) return;
  GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(tree_), path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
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
  warning_ = gtk_message_dialog_new(
      GTK_WINDOW(window_),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(warning_), caption);
  g_signal_connect(warning_, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  g_signal_connect(warning_, "destroy", G_CALLBACK(gtk_widget_destroyed), &warning_);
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
  if (parent_ == 0 || !GDK_IS_X11_DISPLAY(display)) return;
  GdkWindow *owner = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(parent_));
  if (!owner) return;
  gdk_window_set_transient_for(gtk_widget_get_window(window_), owner);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ON_PARENT);
  g_object_unref(owner);
}

// Tall enough for every row, up to the work area of the window's screen;
// beyond that the list scrolls. The list tells how much of it is out of
// view once it has measured its rows, which it does for a window on the
// screen: the window grows then, and with later rows, until someone sizes
// it by hand. Nothing is kept for the next window.
void GtkDialogWindow::FitRows() {
  if (userSized_ || !shown_) return;
  GtkAdjustment *v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_));
  const double page = gtk_adjustment_get_page_size(v);
  const auto hidden = static_cast<int>(std::ceil(gtk_adjustment_get_upper(v) - page));
  if (page <= 0 || hidden <= 0) return;
  GdkRectangle area{0, 0, 0, 0};
  GdkWindow *shown = gtk_widget_get_window(window_);
  if (GdkMonitor *monitor =
          gdk_display_get_monitor_at_window(gtk_widget_get_display(window_), shown)) {
    gdk_monitor_get_workarea(monitor, &area);
  }
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  const int most = area.height > 0 ? area.height - 2 * kScreenMargin : height + hidden;
  const int wanted = std::min(height + hidden, most);
  if (wanted <= height || wanted == askedHeight_) return;
  askedHeight_ = wanted;
  heightTaken_ = false;
  // It grows about its middle, as it opened centred, and stays on the
  // work area.
  if (area.height > 0) {
    const int top = area.y + kScreenMargin, bottom = area.y + area.height - kScreenMargin;
    y = std::clamp(y - (wanted - height) / 2, top, std::max(top, bottom - wanted));
    gtk_window_move(GTK_WINDOW(window_), x, y);
  }
  gtk_window_resize(GTK_WINDOW(window_), width, wanted);
}

void GtkDialogWindow::OnListSize(GtkAdjustment *, gpointer self) {
  static_cast<GtkDialogWindow *>(self)->FitRows();
}

int GtkDialogWindow::RunModal(const VtDialogCalls &dialog) {
  dialog_ = &dialog;
  TheCurrentWindow() = this;
  dialog.setWake(dialog.dialog, Wake, this);
  gtk_widget_realize(window_);
  marks_.Load(tree_);
  MakeTransient();
  dialog.open(dialog.dialog);
  gtk_widget_show_all(window_);
  shown_ = true;
  gtk_window_present(GTK_WINDOW(window_));
  if (!ended_) g_main_loop_run(loop_);
  dialog.setWake(dialog.dialog, nullptr, nullptr);
  gtk_widget_hide(window_);
  TheCurrentWindow() = nullptr;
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

// A height the window was not asked for, once it had taken the one it
// was, comes from the user (or the desktop on their behalf).
gboolean GtkDialogWindow::OnConfigure(GtkWidget *, GdkEventConfigure *event, gpointer self) {
  auto *w = static_cast<GtkDialogWindow *>(self);
  if (event->height == w->askedHeight_) {
    w->heightTaken_ = true;
  } else if (w->heightTaken_) {
    w->userSized_ = true;
  }
  return FALSE;
}

// The wheel, the scroll bar or a key that moves through the list: from now
// on the list stays where the user put it.
gboolean GtkDialogWindow::OnUserScroll(GtkWidget *, GdkEvent *, gpointer self) {
  static_cast<GtkDialogWindow *>(self)->userScrolled_ = true;
  return FALSE;
}

gboolean GtkDialogWindow::OnListKey(GtkWidget *widget, GdkEventKey *event, gpointer self) {
  switch (event->keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_Down:
    case GDK_KEY_Page_Up:
    case GDK_KEY_Page_Down:
    case GDK_KEY_Home:
    case GDK_KEY_End:
      return OnUserScroll(widget, nullptr, self);
    default:
      return FALSE;
  }
}

// Focus puts the cursor on the first row, which selects it: a row the
// user did not pick would look as if it stood for something.
gboolean GtkDialogWindow::OnFirstFocus(GtkWidget *tree, GdkEvent *, gpointer self) {
  gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)));
  g_signal_handlers_disconnect_by_func(tree, reinterpret_cast<gpointer>(OnFirstFocus), self);
  return FALSE;
}

// What the X server shows, header row included, once the window has
// painted what it holds now: a change made just before may still wait for
// its frame. The window's thread runs its loop meanwhile, for at most a
// second.
bool GtkDialogWindow::SavePng(const char *path) const {
  GdkWindow *shown = gtk_widget_get_window(window_);
  if (!shown || !gtk_widget_get_mapped(window_)) return false;
  bool painted = false;
  GdkFrameClock *clock = gtk_widget_get_frame_clock(window_);
  const gulong handler = g_signal_connect_swapped(
      clock, "after-paint", G_CALLBACK(+[](bool *flag) { *flag = true; }), &painted);
  gtk_widget_queue_draw(window_);
  const gint64 end = g_get_monotonic_time() + G_USEC_PER_SEC;
  while (!painted && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
  g_signal_handler_disconnect(clock, handler);
  const int width = gdk_window_get_width(shown);
  const int height = gdk_window_get_height(shown);
  GdkPixbuf *image = gdk_pixbuf_get_from_window(shown, 0, 0, width, height);
  if (!image) return false;
  const bool ok = gdk_pixbuf_save(image, path, "png", nullptr, nullptr) == TRUE;
  g_object_unref(image);
  return ok;
}

}  // namespace vantrel::gtk
