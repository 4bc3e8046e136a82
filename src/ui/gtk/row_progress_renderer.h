// The progress cell renderer of the GTK dialog: GTK's own, with a
// "failed" property that draws a failed row's bar in the theme's error
// colour (the style class kFailedBarClass, given its colours by the
// dialog's style), so that the row's bar says it failed as the rest of the
// row does.
#pragma once

#include <gtk/gtk.h>

namespace vantrel::gtk {

inline constexpr const char *kFailedBarClass = "vantrel-failed";

GtkCellRenderer *NewRowProgressRenderer();

}  // namespace vantrel::gtk
