#include "exports/guard.h"
#include "tables/flat_tables.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL Vantrel_SetNextRecords(const char *table, const void *records,
                                                    int count) {
  return Guarded(-1, [&] {
    const FlatTable *t = table ? FlatTableNamed(table) : nullptr;
    return t ? TableStageMany(*t, records, count) : -1;
  });
}

}  // extern "C"
