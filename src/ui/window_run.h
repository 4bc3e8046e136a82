// The frame of every window variant: one task per device-list entry under
// the progress window, shown the way this run can be shown.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/progress_dialog.h"

namespace vantrel {

struct WindowRunPlan {
  int titleSlot;  // interface string of the caption
  TransferWorker worker;
  int32_t param = 0;
};

// The host's progress handler when one is set; else the GTK plugin when a
// display is there and the plugin starts; else headless.
std::unique_ptr<View> ChooseView(void *parentWindow);

// 0 at once for an empty device list; else 1 once the window has closed
// and every worker thread has been joined.
int RunTransferWindow(const WindowRunPlan &plan, void *parentWindow, int autoClose,
                      const RowLabeler &labeler);

}  // namespace vantrel
