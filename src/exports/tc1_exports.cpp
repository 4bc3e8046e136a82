/*
 * Generates the TC1 exports from the shared macro, over Tc1Table.
 */
#include "exports/flat_exports.h"
#include "tables/tc1.h"

extern "C" {

VANTREL_FLAT_EXPORTS(TC1, Tc1Record, ::vantrel::Tc1Table())

}  // extern "C"
