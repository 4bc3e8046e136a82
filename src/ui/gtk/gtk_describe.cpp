// What the dialog shows, as the test hook tells it: one "key=value" line
// each, read from the widgets and their list store.
#include <sstream>

#include "ui/gtk/gtk_window.h"
#include "ui/gtk/store_columns.h"

namespace vantrel::gtk {

namespace {

const char *OutcomeName(int outcome) {
  switch (outcome) {
    case VANTREL_ROW_RUNNING:
      return "running";
    case VANTREL_ROW_DONE:
      return "done";
    case VANTREL_ROW_FAILED:
      return "failed";
    default:
      return "none";
  }
}

std::string Size(GtkWidget *widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  return std::to_string(a.width) + "x" + std::to_string(a.height);
}

}  // namespace

std::string GtkDialogWindow::Describe() const {
  std::ostringstream out;
  out << "title=" << gtk_window_get_title(GTK_WINDOW(window_)) << "\n";
  out << "visible=" << (gtk_widget_get_visible(window_) ? 1 : 0) << "\n";
  out << "modal=" << (gtk_window_get_modal(GTK_WINDOW(window_)) ? 1 : 0) << "\n";
  out << "deletable=" << (gtk_window_get_deletable(GTK_WINDOW(window_)) ? 1 : 0) << "\n";
  out << "grid="
      << (gtk_tree_view_get_grid_lines(GTK_TREE_VIEW(tree_)) == GTK_TREE_VIEW_GRID_LINES_BOTH
              ? "both"
              : "other")
      << "\n";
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
  out << DescribeRows() << DescribeLayout();
  return out.str();
}

// "state=ROW|OUTCOME|BAR|TOOLTIP" for each row that has an outcome, BAR
// the percent its bar is filled or "-" for none, the tooltip as markup.
std::string GtkDialogWindow::DescribeRows() const {
  std::ostringstream out;
  GtkTreeModel *model = GTK_TREE_MODEL(store_);
  GtkTreeIter iter;
  int row = 0;
  for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter), ++row) {
    int outcome = -1, percent = 0;
    gboolean bar = FALSE;
    gchar *tooltip = nullptr;
    cairo_surface_t *mark = nullptr;
    gtk_tree_model_get(model, &iter, kOutcome, &outcome, kBarShown, &bar, kBarValue, &percent,
                       kTooltip, &tooltip, kMark, &mark, -1);
    if (outcome >= 0) {
      out << "state=" << row << "|" << OutcomeName(outcome) << "|"
          << (bar ? std::to_string(percent) : std::string("-")) << "|" << (mark ? "mark" : "")
          << "|" << (tooltip ? tooltip : "") << "\n";
    }
    g_free(tooltip);
    if (mark) cairo_surface_destroy(mark);
  }
  if (summary_) out << "summary=" << gtk_label_get_text(GTK_LABEL(summary_)) << "\n";
  return out.str();
}

// The sizes of the window and its list, the last column's width, and the
// list's scrolling as "scroll=VALUE/UPPER/PAGE" (all rows in view when
// UPPER is no more than PAGE).
std::string GtkDialogWindow::DescribeLayout() const {
  std::ostringstream out;
  out << "window=" << Size(window_) << "\n";
  out << "list=" << Size(scroller_) << "\n";
  const int columns = static_cast<int>(gtk_tree_view_get_n_columns(GTK_TREE_VIEW(tree_)));
  if (columns > 0) {
    GtkTreeViewColumn *last = gtk_tree_view_get_column(GTK_TREE_VIEW(tree_), columns - 1);
    out << "lastwidth=" << gtk_tree_view_column_get_width(last) << "\n";
  }
  GtkAdjustment *v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_));
  out << "scroll=" << static_cast<int>(gtk_adjustment_get_value(v)) << "/"
      << static_cast<int>(gtk_adjustment_get_upper(v)) << "/"
      << static_cast<int>(gtk_adjustment_get_page_size(v)) << "\n";
  GtkWidget *bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scroller_));
  out << "scrollbar=" << (bar && gtk_widget_get_mapped(bar) ? 1 : 0) << "\n";
  GdkWindow *shown = gtk_widget_get_window(window_);
  if (GdkMonitor *monitor =
          shown ? gdk_display_get_monitor_at_window(gtk_widget_get_display(window_), shown)
                : nullptr) {
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    out << "workarea=" << area.width << "x" << area.height << "\n";
  }
  return out.str();
}

}  // namespace vantrel::gtk
