/*
 * Drives a dialog without a real window by pumping its messages until Finished has been called on
 * this view or the time is up.
 */
#include "recording_view.h"

#include "platform/clock.h"

namespace vantrel::test {

int RecordingView::RunModal(ModalDialog &dialog) {
  dialog.Open(*this);
  PumpUntilFinished(dialog);
  // Returned after a time-out too; the finished flag tells the two apart.
  return kDialogResultClosed;
}

bool RecordingView::PumpUntilFinished(ModalDialog &dialog, int timeoutMs) {
  const int64_t deadline = platform::MonotonicMs() + timeoutMs;
  dialog.Pump(*this);
  while (!finished && platform::MonotonicMs() < deadline) {
    dialog.WaitForMessage(50);
    dialog.Pump(*this);
  }
  return finished;
}

}  // namespace vantrel::test
