#include "exports/guard.h"
#include "tables/print_format.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL KQ_InitPrintFormat(PrintFormatRecord *record) {
  return Guarded(0, [&] {
    if (!record) return 0;
    InitPrintFormat(*record);
    return 1;
  });
}
VANTREL_API int VANTREL_CALL KQ_InitPrintFormatItem(PrintFormatItemRecord *record) {
  return Guarded(0, [&] {
    if (!record) return 0;
    InitPrintFormatItem(*record);
    return 1;
  });
}
VANTREL_API int VANTREL_CALL KQ_ClearPrintFormat(KQ_Link *link, int n) {
  return Guarded(0, [&] { return ClearPrintFormat(FromHandle(link), n); });
}
VANTREL_API int VANTREL_CALL KQ_SetFirstPrintFormat(void) {
  return Guarded(0, [&] { return RestartPrintFormatStaging(); });
}
VANTREL_API int VANTREL_CALL KQ_SetNextPrintFormat(const PrintFormatRecord *record) {
  return Guarded(0, [&] { return record ? StagePrintFormat(*record) : 0; });
}
VANTREL_API int VANTREL_CALL KQ_SetFirstPrintFormatItem(int number) {
  return Guarded(0, [&] { return RestartPrintFormatItemStaging(number); });
}
VANTREL_API int VANTREL_CALL KQ_SetNextPrintFormatItem(int number,
                                                       const PrintFormatItemRecord *record) {
  return Guarded(0, [&] { return record ? StagePrintFormatItem(number, *record) : 0; });
}
VANTREL_API int VANTREL_CALL KQ_SetPrintFormat(KQ_Link *link) {
  return Guarded(0, [&] { return DownloadPrintFormatTable(FromHandle(link)); });
}
VANTREL_API int VANTREL_CALL KQ_GetPrintFormat(KQ_Link *link, int n) {
  return Guarded(0, [&] { return UploadPrintFormatTable(FromHandle(link), n, ArgForm::Unsigned); });
}
VANTREL_API int VANTREL_CALL KQ_GetFirstPrintFormat(KQ_Link *link) {
  return Guarded(0, [&] { return FirstUploadedPrintFormat(FromHandle(link)); });
}
VANTREL_API int VANTREL_CALL KQ_GetNextPrintFormat(KQ_Link *link, PrintFormatRecord *record) {
  return Guarded(0,
                 [&] { return record ? NextUploadedPrintFormat(FromHandle(link), *record) : 0; });
}
VANTREL_API int VANTREL_CALL KQ_GetFirstPrintFormatItem(KQ_Link *link, int number) {
  return Guarded(0, [&] { return FirstUploadedPrintFormatItem(FromHandle(link), number); });
}
VANTREL_API int VANTREL_CALL KQ_GetNextPrintFormatItem(KQ_Link *link, int number,
                                                       PrintFormatItemRecord *record) {
  return Guarded(0, [&] {
    return record ? NextUploadedPrintFormatItem(FromHandle(link), number, *record) : 0;
  });
}

}  // extern "C"
