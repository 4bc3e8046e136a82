#include "exports/flat_exports.h"
#include "tables/custom.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL KQ_LoadCustom(const char *path) {
  return Guarded(0, [&] { return LoadCustom(path); });
}
// Unlike the other flat tables, a null record fails the Init.
VANTREL_API int VANTREL_CALL KQ_InitCustom(CustomRecord *record) {
  return Guarded(0, [&] {
    if (!record) return 0;
    TableInit(CustomTable(), record);
    return 1;
  });
}

VANTREL_FLAT_TRANSFER_EXPORTS(Custom, CustomRecord, CustomTable())
VANTREL_FLAT_GET_EXPORT(Custom, CustomTable())

}  // extern "C"
