/*
 * Keeps the keyed tables in one list, built on first use, and finds an entry by scanning it for
 * the typed name. FindTable returns pointers into that list; they stay good because the list is
 * const and lives until the program exits.
 */
#include "table_functions.h"

namespace vantrel::fleet {

// Suffix both selects the calls and, turned into a string, becomes exportName, so the two cannot
// drift apart.
#define VANTREL_FLEET_TABLE(tableName, wireCode, Suffix, Record) \
  TableFunctions { VANTREL_TABLE_CALLS(Suffix, Record), tableName, wireCode, #Suffix }

const std::vector<TableFunctions> &KeyedTables() {
  static const std::vector<TableFunctions> tables = {
      VANTREL_FLEET_TABLE("plu", "PLU", PLU, PluRecord),
      VANTREL_FLEET_TABLE("barcode", "BAR", Barcode, BarcodeRecord),
      VANTREL_FLEET_TABLE("class", "CLS", Class, ClassRecord),
      VANTREL_FLEET_TABLE("dept", "DEP", Dept, DeptRecord),
      VANTREL_FLEET_TABLE("unit", "UNT", Unit, UnitRecord),
      VANTREL_FLEET_TABLE("scp", "SCP", SCP, ScpRecord),
      VANTREL_FLEET_TABLE("tr1", "TR1", TR1, Tr1Record),
      VANTREL_FLEET_TABLE("custom", "", Custom, CustomRecord),
  };
  return tables;
}

#undef VANTREL_FLEET_TABLE

const TableFunctions *FindTable(std::string_view name) {
  for (const TableFunctions &t : KeyedTables()) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

}  // namespace vantrel::fleet
