/*
 * Stamps out the eight flat-table exports for each of five tables; the suffix is pasted into the
 * names, as in KQ_InitClass.
 */
#include "exports/flat_exports.h"
#include "tables/keyed_tables.h"

extern "C" {

VANTREL_FLAT_EXPORTS(Class, ClassRecord, ::vantrel::ClassTable())
VANTREL_FLAT_EXPORTS(Dept, DeptRecord, ::vantrel::DeptTable())
VANTREL_FLAT_EXPORTS(Unit, UnitRecord, ::vantrel::UnitTable())
VANTREL_FLAT_EXPORTS(SCP, ScpRecord, ::vantrel::ScpTable())
VANTREL_FLAT_EXPORTS(TR1, Tr1Record, ::vantrel::Tr1Table())

}  // extern "C"
