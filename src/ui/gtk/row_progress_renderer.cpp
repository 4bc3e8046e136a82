/*
 * Derives a cell renderer from GTK's progress renderer, adding one boolean and a style class
 * around the parent's drawing while it is set. The first NewRowProgressRenderer call registers the
 * type, and GObject then runs ClassInit, which keeps the parent class and installs the overrides.
 * From then on SetProperty stores the flag in the instance, and Render reads it at each draw.
 */
#include "ui/gtk/row_progress_renderer.h"

namespace vantrel::gtk {

namespace {

struct RowProgress {
  // Must stay the first field: GObject uses one pointer for the instance and its parent, and the
  // casts below rely on it.
  GtkCellRendererProgress parent;
  gboolean failed;
};

struct RowProgressClass {
  GtkCellRendererProgressClass parent;
};

enum { kPropFailed = 1 };

// GTK's progress renderer class, which Render draws through; set once when
// the type is registered.
gpointer &TheParentClass() {
  static gpointer parent = nullptr;
  return parent;
}

void SetProperty(GObject *object, guint id, const GValue *value, GParamSpec *spec) {
  if (id != kPropFailed) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    return;
  }
  reinterpret_cast<RowProgress *>(object)->failed = g_value_get_boolean(value);
}

void GetProperty(GObject *object, guint id, GValue *value, GParamSpec *spec) {
  if (id != kPropFailed) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    return;
  }
  g_value_set_boolean(value, reinterpret_cast<RowProgress *>(object)->failed);
}

// GTK's renderer draws the trough and the bar with the list's style; the
// class added around it is what the dialog's style colours.
void Render(GtkCellRenderer *cell, cairo_t *cr, GtkWidget *widget, const GdkRectangle *background,
            const GdkRectangle *area, GtkCellRendererState flags) {
  const bool failed = reinterpret_cast<RowProgress *>(cell)->failed;
  GtkStyleContext *style = gtk_widget_get_style_context(widget);
  if (failed) {
    // The context belongs to the widget, not the cell, so without the save and restore the class
    // would stay on for rows drawn later.
    gtk_style_context_save(style);
    gtk_style_context_add_class(style, kFailedBarClass);
  }
  GTK_CELL_RENDERER_CLASS(TheParentClass())->render(cell, cr, widget, background, area, flags);
  if (failed) gtk_style_context_restore(style);
}

void ClassInit(gpointer type, gpointer) {
  TheParentClass() = g_type_class_peek_parent(type);
  GObjectClass *object = G_OBJECT_CLASS(type);
  object->set_property = SetProperty;
  object->get_property = GetProperty;
  GTK_CELL_RENDERER_CLASS(type)->render = Render;
  g_object_class_install_property(
      object, kPropFailed,
      g_param_spec_boolean("failed", "Failed", "The row failed", FALSE, G_PARAM_READWRITE));
}

GType RowProgressType() {
  static GType type = 0;
  if (type == 0) {
    GTypeInfo info{};
    info.class_size = sizeof(RowProgressClass);
    info.class_init = ClassInit;
    info.instance_size = sizeof(RowProgress);
    type = g_type_register_static(GTK_TYPE_CELL_RENDERER_PROGRESS, "VantrelRowProgress", &info,
                                  static_cast<GTypeFlags>(0));
  }
  return type;
}

}  // namespace

// The new renderer carries a floating reference, which the column it is packed into takes over.
GtkCellRenderer *NewRowProgressRenderer() {
  return GTK_CELL_RENDERER(g_object_new(RowProgressType(), nullptr));
}

}  // namespace vantrel::gtk
