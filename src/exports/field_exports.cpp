#include "exports/guard.h"
#include "tables/field_catalog.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL Vantrel_GetFields(const char *table, const VantrelField **fields) {
  return Guarded(-1, [&] {
    if (fields) *fields = nullptr;
    if (!table || !fields) return -1;
    const FieldList list = FieldsOfTable(table);
    if (list.count < 0) return -1;
    *fields = list.fields;
    return list.count;
  });
}

}  // extern "C"
