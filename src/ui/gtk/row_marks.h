// What the GTK dialog draws for a row's outcome, taken from the desktop's
// theme: its error colour for failed rows, a tint of it behind them, and
// the themed marks for failed and done rows at the screen's scale.
#pragma once

#include <gtk/gtk.h>

namespace vantrel::gtk {

class RowMarks {
 public:
  RowMarks() = default;
  ~RowMarks();
  RowMarks(const RowMarks &) = delete;
  RowMarks &operator=(const RowMarks &) = delete;

  // Reads the theme of a realized widget; again after a theme change.
  void Load(GtkWidget *widget);

  const GdkRGBA &ErrorText() const { return errorText_; }
  const GdkRGBA &ErrorBackground() const { return errorBackground_; }
  // Null when the theme has no such icon; the colours still tell.
  cairo_surface_t *FailedMark() const { return failed_; }
  cairo_surface_t *DoneMark() const { return done_; }

  static constexpr int kMarkSize = 16;

 private:
  void Release();

  GdkRGBA errorText_{0.8, 0.0, 0.0, 1.0};
  GdkRGBA errorBackground_{1.0, 0.9, 0.9, 1.0};
  cairo_surface_t *failed_ = nullptr;
  cairo_surface_t *done_ = nullptr;
};

}  // namespace vantrel::gtk
