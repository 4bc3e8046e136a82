/*
 * Exposes print formats and their items to the host. Formats and items each have a first/next pair
 * for setting and another for getting, and the item calls take a number every time. The link is
 * passed on as a plain pointer without the UsableLink test, while records are checked here because
 * the table functions get them dereferenced.
 */
#include "exports/guard.h"
#include "tables/print_format.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL KQ_InitPrintFormat(PrintFormatRecord *record) {
  return Guarded(0, [&] {
    // Unlike KQ_InitTime and KQ_InitInfo, a null record fails the Init.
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
  return Guarded(0, [&] { return SetFirstPrintFormat(); });
}
VANTREL_API int VANTREL_CALL KQ_SetNextPrintFormat(const PrintFormatRecord *record) {
  // The test has to stand before the dereference: a null access is no exception that Guarded could
  // turn into 0.
  return Guarded(0, [&] { return record ? SetNextPrintFormat(*record) : 0; });
}
VANTREL_API int VANTREL_CALL KQ_SetFirstPrintFormatItem(int number) {
  return Guarded(0, [&] { return SetFirstPrintFormatItem(number); });
}
VANTREL_API int VANTREL_CALL KQ_SetNextPrintFormatItem(int number, const PrintFormatItemRecord *record) {
  return Guarded(0, [&] { return record ? SetNextPrintFormatItem(number, *record) : 0; });
}
VANTREL_API int VANTREL_CALL KQ_SetPrintFormat(KQ_Link *link) {
  return Guarded(0, [&] { return SetPrintFormat(FromHandle(link)); });
}
VANTREL_API int VANTREL_CALL KQ_GetPrintFormat(KQ_Link *link, int n) {
  return Guarded(0, [&] { return GetPrintFormat(FromHandle(link), n); });
}
VANTREL_API int VANTREL_CALL KQ_GetFirstPrintFormat(KQ_Link *link) {
  return Guarded(0, [&] { return GetFirstPrintFormat(FromHandle(link)); });
}
VANTREL_API int VANTREL_CALL KQ_GetNextPrintFormat(KQ_Link *link, PrintFormatRecord *record) {
  // A null record gives 0 before GetNextPrintFormat runs, so such a call cannot use up a record.
  return Guarded(0, [&] { return record ? GetNextPrintFormat(FromHandle(link), *record) : 0; });
}
VANTREL_API int VANTREL_CALL KQ_GetFirstPrintFormatItem(KQ_Link *link, int number) {
  return Guarded(0, [&] { return GetFirstPrintFormatItem(FromHandle(link), number); });
}
VANTREL_API int VANTREL_CALL KQ_GetNextPrintFormatItem(KQ_Link *link, int number,
                                          PrintFormatItemRecord *record) {
  return Guarded(0, [&] {
    // The item getter keeps the same rule, so a 0 can mean a null record as well as the table
    // function's own 0.
    return record ? GetNextPrintFormatItem(FromHandle(link), number, *record) : 0;
  });
}

}  // extern "C"
