/*
 * Forwards view changes synchronously to the host's handler, with -1 where no cell applies.
 */
#include "ui/handler_view.h"

namespace vantrel {

void HandlerView::SetCaption(std::string_view text) {
  Emit(KQ_PROGRESS_CAPTION, -1, -1, std::string(text).c_str());
}

void HandlerView::SetCell(int row, int column, std::string_view text) {
  Emit(KQ_PROGRESS_CELL, row, column, std::string(text).c_str());
}

void HandlerView::Finished() {
  UnattendedView::Finished();
  Emit(KQ_PROGRESS_FINISHED, -1, -1, nullptr);
}

// Text points into the caller's temporary string, so it is valid only during the call.
void HandlerView::Emit(int event, int row, int column, const char *text) {
  handler_.handler(handler_.user, event, row, column, text);
}

}  // namespace vantrel
