// The columns of the GTK dialog's list store: the cell texts first, then
// what is drawn beside them.
#pragma once

namespace vantrel::gtk {

inline constexpr int kMaxColumns = 8;
// The list column that holds a row's progress, and with it its bar.
inline constexpr int kProgressCell = 2;

enum StoreColumn : int {
  kBarValue = kMaxColumns,  // percent of the row's count
  kBarShown,                // the row has a count
  kBarFailed,               // the row failed: its bar in the error colour
  kTextShown,               // it has none: its text alone
  kMark,                    // the outcome's mark, a cairo surface
  kTooltip,                 // why it failed, as markup
  kForeground,              // GdkRGBA of a failed row's text
  kBackground,              // GdkRGBA behind a failed row
  kOutcome,                 // VANTREL_ROW_*, -1 before any
  kStoreColumns,
};

}  // namespace vantrel::gtk
