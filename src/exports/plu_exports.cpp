/*
 * Stamps out the eight PLU exports over the shared flat-table transfers.
 */
#include "exports/flat_exports.h"
#include "tables/plu.h"

extern "C" {

VANTREL_FLAT_EXPORTS(PLU, PluRecord, ::vantrel::PluTable())

}  // extern "C"
