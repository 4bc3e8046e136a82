#include "exports/guard.h"
#include "tables/plu.h"
#include "tables/tc1.h"
#include "tables/ts1.h"
#include "ui/interface_strings.h"
#include "ui/link_row_label.h"
#include "ui/progress_handler.h"
#include "ui/transfer_workers.h"
#include "ui/window_run.h"

using namespace vantrel;

namespace {

int Run(int titleSlot, TransferWorker worker, int32_t param, void *parentWindow, int autoClose) {
  return Guarded(0, [&] {
    return RunTransferWindow({titleSlot, std::move(worker), param}, parentWindow, autoClose,
                             LinkRowLabel);
  });
}

}  // namespace

extern "C" {

VANTREL_API int KQ_SetPLU_Window(void *parentWindow, int autoClose) {
  return Run(kStrDownloadPlu, FlatSendWorker(PluTable()), 0, parentWindow, autoClose);
}
VANTREL_API int KQ_GetPLU_Window(int tableArg, void *parentWindow, int autoClose) {
  return Run(kStrUploadPlu, FlatUploadWorker(PluTable()), tableArg, parentWindow, autoClose);
}
VANTREL_API int KQ_SetTC1_Window(void *parentWindow, int autoClose) {
  return Run(kStrDownloadTc1, FlatSendWorker(Tc1Table()), 0, parentWindow, autoClose);
}
VANTREL_API int KQ_GetTC1_Window(int tableArg, void *parentWindow, int autoClose) {
  return Run(kStrUploadTc1, FlatUploadWorker(Tc1Table()), tableArg, parentWindow, autoClose);
}
// The TS1 windows carry the TC1 titles.
VANTREL_API int KQ_SetTS1_Window(void *parentWindow, int autoClose) {
  return Run(kStrDownloadTc1, FlatSendWorker(Ts1Table()), 0, parentWindow, autoClose);
}
VANTREL_API int KQ_GetTS1_Window(int tableArg, void *parentWindow, int autoClose) {
  return Run(kStrUploadTc1, Ts1UploadWorker, tableArg, parentWindow, autoClose);
}
VANTREL_API int KQ_GetTS1_Clear_Window(void *parentWindow, int autoClose) {
  return Run(kStrUploadTc1, Ts1UploadClearWorker, 0, parentWindow, autoClose);
}
VANTREL_API int KQ_GetReport_Window(int tableArg, void *parentWindow, int autoClose) {
  return Run(kStrUploadReport, ReportUploadTaskWorker, tableArg, parentWindow, autoClose);
}
VANTREL_API int KQ_GetReport_Clear_Window(void *parentWindow, int autoClose) {
  return Run(kStrUploadReport, ReportUploadClearTaskWorker, 1, parentWindow, autoClose);
}
VANTREL_API int KQ_SetPrintFormat_Window(void *parentWindow, int autoClose) {
  return Run(kStrDownloadPrintFormat, PrintFormatSendTaskWorker, 0, parentWindow, autoClose);
}
VANTREL_API int KQ_GetPrintFormat_Window(int tableArg, void *parentWindow, int autoClose) {
  return Run(kStrUploadPrintFormat, PrintFormatUploadTaskWorker, tableArg, parentWindow,
             autoClose);
}
VANTREL_API int KQ_SetFont_Window(void *parentWindow, int autoClose) {
  return Run(kStrDownloadFont, FontSendTaskWorker, 0, parentWindow, autoClose);
}
VANTREL_API int KQ_SetBitmap_Window(void *parentWindow, int autoClose) {
  return Run(kStrDownloadBitmap, BitmapSendTaskWorker, 0, parentWindow, autoClose);
}

VANTREL_API int KQ_SetProgressHandler(KQ_ProgressHandler handler, void *user) {
  return Guarded(0, [&] {
    SetProgressHandler(handler, user);
    return 1;
  });
}

}  // extern "C"
