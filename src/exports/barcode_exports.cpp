#include "exports/guard.h"
#include "tables/barcode.h"

using namespace vantrel;

extern "C" {

VANTREL_API int KQ_InitBarcode(BarcodeRecord *record) {
  return Guarded(0, [&] {
    TableInit(BarcodeTable(), record);
    return 1;
  });
}
VANTREL_API int KQ_ClearBarcode(KQ_Link *link, int n) {
  return Guarded(0, [&] { return TableClear(BarcodeTable(), FromHandle(link), n); });
}
VANTREL_API int KQ_SetFirstBarcode(void) {
  return Guarded(0, [&] { return TableSetFirst(BarcodeTable()); });
}
VANTREL_API int KQ_SetNextBarcode(const BarcodeRecord *record) {
  return Guarded(0, [&] { return TableSetNext(BarcodeTable(), record); });
}
VANTREL_API int KQ_SetBarcode(KQ_Link *link) {
  return Guarded(0, [&] { return TableSet(BarcodeTable(), FromHandle(link)); });
}
VANTREL_API int KQ_GetBarcode(KQ_Link *link, int n) {
  return Guarded(0, [&] { return TableGet(BarcodeTable(), FromHandle(link), n); });
}
VANTREL_API int KQ_GetFirstBarcode(KQ_Link *link) {
  return Guarded(0, [&] { return TableGetFirst(BarcodeTable(), FromHandle(link)); });
}
VANTREL_API int KQ_GetNextBarcode(KQ_Link *link, BarcodeRecord *record) {
  return Guarded(0, [&] { return TableGetNext(BarcodeTable(), FromHandle(link), record); });
}

}  // extern "C"
