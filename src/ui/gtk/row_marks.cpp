#include "ui/gtk/row_marks.h"

namespace vantrel::gtk {

namespace {

// Enough of the error colour to make the row stand out, little enough for
// its text to stay as readable as on the list's own background.
constexpr double kErrorTint = 0.14;

GdkRGBA Named(GtkStyleContext *context, const char *name, GdkRGBA fallback) {
  GdkRGBA colour;
  return gtk_style_context_lookup_color(context, name, &colour) ? colour : fallback;
}

GdkRGBA Mix(const GdkRGBA &a, const GdkRGBA &b, double share) {
  return {a.red + (b.red - a.red) * share, a.green + (b.green - a.green) * share,
          a.blue + (b.blue - a.blue) * share, 1.0};
}

// A symbolic icon coloured as asked, so that the error mark takes the
// error colour and the done mark stays quiet whatever the theme's text is.
cairo_surface_t *Mark(GtkWidget *widget, const char *iconName, const GdkRGBA &colour) {
  const int scale = gtk_widget_get_scale_factor(widget);
  GtkIconInfo *info = gtk_icon_theme_lookup_icon_for_scale(
      gtk_icon_theme_get_for_screen(gtk_widget_get_screen(widget)), iconName, RowMarks::kMarkSize,
      scale, GTK_ICON_LOOKUP_FORCE_SIZE);
  if (!info) return nullptr;
  GdkPixbuf *pixbuf =
      gtk_icon_info_load_symbolic(info, &colour, nullptr, nullptr, nullptr, nullptr, nullptr);
  g_object_unref(info);
  if (!pixbuf) return nullptr;
  cairo_surface_t *surface =
      gdk_cairo_surface_create_from_pixbuf(pixbuf, scale, gtk_widget_get_window(widget));
  g_object_unref(pixbuf);
  return surface;
}

}  // namespace

RowMarks::~RowMarks() { Release(); }

void RowMarks::Release() {
  if (failed_) cairo_surface_destroy(failed_);
  if (done_) cairo_surface_destroy(done_);
  failed_ = done_ = nullptr;
}

void RowMarks::Load(GtkWidget *widget) {
  Release();
  GtkStyleContext *context = gtk_widget_get_style_context(widget);
  errorText_ = Named(context, "error_color", errorText_);
  const GdkRGBA base = Named(context, "theme_base_color", {1.0, 1.0, 1.0, 1.0});
  errorBackground_ = Mix(base, errorText_, kErrorTint);
  const GdkRGBA quiet = Named(context, "insensitive_fg_color", {0.55, 0.56, 0.56, 1.0});
  failed_ = Mark(widget, "dialog-error-symbolic", errorText_);
  done_ = Mark(widget, "object-select-symbolic", quiet);
}

}  // namespace vantrel::gtk
