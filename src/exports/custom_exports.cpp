#include "exports/guard.h"
#include "tables/custom.h"

using namespace vantrel;

extern "C" {

VANTREL_API int KQ_LoadCustom(const char *path) {
  return Guarded(0, [&] { return LoadCustom(path); });
}
VANTREL_API int KQ_InitCustom(CustomRecord *record) {
  return Guarded(0, [&] {
    if (!record) return 0;
    TableInit(CustomTable(), record);
    return 1;
  });
}
VANTREL_API int KQ_ClearCustom(KQ_Link *link, int count) {
  return Guarded(0, [&] { return TableClear(CustomTable(), FromHandle(link), count); });
}
VANTREL_API int KQ_SetFirstCustom(void) {
  return Guarded(0, [&] { return TableSetFirst(CustomTable()); });
}
VANTREL_API int KQ_SetNextCustom(const CustomRecord *record) {
  return Guarded(0, [&] { return record ? TableSetNext(CustomTable(), record) : 0; });
}
VANTREL_API int KQ_SetCustom(KQ_Link *link) {
  return Guarded(0, [&] { return TableSet(CustomTable(), FromHandle(link)); });
}
VANTREL_API int KQ_GetCustom(KQ_Link *link, int count) {
  return Guarded(0, [&] { return TableGet(CustomTable(), FromHandle(link), count); });
}
VANTREL_API int KQ_GetFirstCustom(KQ_Link *link) {
  return Guarded(0, [&] { return TableGetFirst(CustomTable(), FromHandle(link)); });
}
VANTREL_API int KQ_GetNextCustom(KQ_Link *link, CustomRecord *record) {
  return Guarded(0, [&] {
    return record ? TableGetNext(CustomTable(), FromHandle(link), record) : 0;
  });
}

}  // extern "C"
