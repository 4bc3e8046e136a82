// The frame of every window variant: one task per device-list entry under
// the progress window, shown the way this run can be shown.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/progress_dialog.h"
#include "ui/window_plugin_abi.h"

namespace vantrel {

struct WindowRunPlan {
  int titleSlot;  // interface string of the caption
  TransferWorker worker;
  int32_t param = 0;
};

// The host's progress handler when one is set; else the window plugin (or
// the built-in view) when a display is there and it starts; else headless.
// windowKind: a VANTREL_WINDOW_KIND_*, the window the view is to show.
std::unique_ptr<View> ChooseView(void *parentWindow, int windowKind = VANTREL_WINDOW_KIND_PROGRESS);

// 0 at once for an empty device list; else 1 once the window has closed
// and every worker thread has been joined.
int RunTransferWindow(const WindowRunPlan &plan, void *parentWindow, int autoClose,
                      const RowLabeler &labeler);

}  // namespace vantrel
