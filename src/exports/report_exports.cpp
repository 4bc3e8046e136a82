#include "exports/guard.h"
#include "tables/report.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL KQ_InitReport(ReportRecord *record) {
  return Guarded(0, [&] {
    if (!record) return 0;
    InitReport(*record);
    return 1;
  });
}
VANTREL_API int VANTREL_CALL KQ_ClearReport(KQ_Link *link, int n) {
  return Guarded(0, [&] { return ClearReport(FromHandle(link), n); });
}
VANTREL_API int VANTREL_CALL KQ_GetReport(KQ_Link *link, int n) {
  return Guarded(0, [&] { return UploadReportsGreatest(FromHandle(link), n); });
}
VANTREL_API int VANTREL_CALL KQ_GetReport_Clear(KQ_Link *link) {
  return Guarded(0, [&] { return UploadReportsAndClearGreatest(FromHandle(link)); });
}
VANTREL_API int VANTREL_CALL KQ_GetFirstReport(KQ_Link *link) {
  return Guarded(0, [&] { return FirstUploadedReport(FromHandle(link)); });
}
VANTREL_API int VANTREL_CALL KQ_GetNextReport(KQ_Link *link, ReportRecord *record) {
  return Guarded(0, [&] { return record ? NextUploadedReport(FromHandle(link), *record) : 0; });
}

}  // extern "C"
