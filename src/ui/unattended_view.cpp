#include "ui/unattended_view.h"

namespace vantrel {

namespace {
// Only how often the loop looks again; every worker ends by its link's own
// time-outs, which bound the run.
constexpr int kWaitSliceMs = 200;
}  // namespace

int UnattendedView::RunModal(ModalDialog &dialog) {
  dialog.Open(*this);
  while (!finished_ && !ended_) {
    dialog.WaitForMessage(kWaitSliceMs);
    dialog.Pump(*this);
  }
  return result_;
}

}  // namespace vantrel
