#include "exports/guard.h"
#include "tables/plu.h"
#include "tables/tc1.h"
#include "tables/ts1.h"
#include "resources/interface_strings.h"
#include "ui/link_row_label.h"
#include "ui/progress_handler.h"
#include "run/run_cancel.h"
#include "run/transfer_workers.h"
#include "ui/window_run.h"

using namespace vantrel;

namespace {

using TaskWorker = int (*)(TransferTask &task);
using TableAccess = const FlatTable &(*)();

// The worker is made inside the guard too, so nothing that could throw
// runs outside it.
template <typename MakeWorker>
int RunWith(int titleSlot, MakeWorker makeWorker, int32_t param, void *parentWindow,
            int autoClose) {
  return Guarded(0, [&] {
    // makeWorker() is called here, not by the caller, so an exception while building the worker
    // also ends as 0.
    return RunTransferWindow({titleSlot, makeWorker(), param}, parentWindow, autoClose,
                             LinkRowLabel);
  });
}

int Run(int titleSlot, TaskWorker worker, int32_t param, void *parentWindow, int autoClose) {
  return RunWith(
      titleSlot, [worker] { return TransferWorker(worker); }, param, parentWindow, autoClose);
}

int RunSend(int titleSlot, TableAccess table, void *parentWindow, int autoClose) {
  return RunWith(
      titleSlot, [table] { return FlatDownloadWorker(table()); }, 0, parentWindow, autoClose);
}

int RunUpload(int titleSlot, TableAccess table, int32_t n, void *parentWindow, int autoClose) {
  return RunWith(
      titleSlot, [table] { return FlatUploadWorker(table()); }, n, parentWindow, autoClose);
}

}  // namespace

extern "C" {

VANTREL_API int VANTREL_CALL KQ_SetPLU_Window(void *parentWindow, int autoClose) {
  return RunSend(kStrDownloadPlu, PluTable, parentWindow, autoClose);
}
VANTREL_API int VANTREL_CALL KQ_GetPLU_Window(int tableArg, void *parentWindow, int autoClose) {
  return RunUpload(kStrUploadPlu, PluTable, tableArg, parentWindow, autoClose);
}
VANTREL_API int VANTREL_CALL KQ_SetTC1_Window(void *parentWindow, int autoClose) {
  return RunSend(kStrDownloadTc1, Tc1Table, parentWindow, autoClose);
}
VANTREL_API int VANTREL_CALL KQ_GetTC1_Window(int tableArg, void *parentWindow, int autoClose) {
  return RunUpload(kStrUploadTc1, Tc1Table, tableArg, parentWindow, autoClose);
}
// The TS1 windows carry the TC1 titles.
VANTREL_API int VANTREL_CALL KQ_SetTS1_Window(void *parentWindow, int autoClose) {
  return RunSend(kStrDownloadTc1, Ts1Table, parentWindow, autoClose);
}
VANTREL_API int VANTREL_CALL KQ_GetTS1_Window(int tableArg, void *parentWindow, int autoClose) {
  return Run(kStrUploadTc1, Ts1UploadWorker, tableArg, parentWindow, autoClose);
}
VANTREL_API int VANTREL_CALL KQ_GetTS1_Clear_Window(void *parentWindow, int autoClose) {
  return Run(kStrUploadTc1, Ts1UploadClearWorker, 0, parentWindow, autoClose);
}
VANTREL_API int VANTREL_CALL KQ_GetReport_Window(int tableArg, void *parentWindow, int autoClose) {
  return Run(kStrUploadReport, ReportUploadWorker, tableArg, parentWindow, autoClose);
}
VANTREL_API int VANTREL_CALL KQ_GetReport_Clear_Window(void *parentWindow, int autoClose) {
  return Run(kStrUploadReport, ReportUploadClearWorker, 1, parentWindow, autoClose);
}
VANTREL_API int VANTREL_CALL KQ_SetPrintFormat_Window(void *parentWindow, int autoClose) {
  return Run(kStrDownloadPrintFormat, PrintFormatDownloadWorker, 0, parentWindow, autoClose);
}
VANTREL_API int VANTREL_CALL KQ_GetPrintFormat_Window(int tableArg, void *parentWindow,
                                                      int autoClose) {
  return Run(kStrUploadPrintFormat, PrintFormatUploadWorker, tableArg, parentWindow, autoClose);
}
VANTREL_API int VANTREL_CALL KQ_SetFont_Window(void *parentWindow, int autoClose) {
  return Run(kStrDownloadFont, FontDownloadWorker, 0, parentWindow, autoClose);
}
VANTREL_API int VANTREL_CALL KQ_SetBitmap_Window(void *parentWindow, int autoClose) {
  return Run(kStrDownloadBitmap, BitmapDownloadWorker, 0, parentWindow, autoClose);
}

VANTREL_API int VANTREL_CALL KQ_SetProgressHandler(KQ_ProgressHandler handler, void *user) {
  return Guarded(0, [&] {
    // Handler and user are passed on as they come, null included.
    SetProgressHandler(handler, user);
    return 1;
  });
}

VANTREL_API void VANTREL_CALL KQ_CancelWindowRun(void) {
  GuardedVoid([] { RunCancel::CancelAll(); });
}

}  // extern "C"
