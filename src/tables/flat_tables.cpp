#include "tables/flat_tables.h"

#include "tables/barcode.h"
#include "tables/custom.h"
#include "tables/keyed_tables.h"
#include "tables/plu.h"
#include "tables/tc1.h"
#include "tables/ts1.h"

namespace vantrel {

const FlatTable *FlatTableNamed(std::string_view name) {
  struct Named {
    std::string_view name;
    const FlatTable &(*table)();
  };
  static constexpr Named kTables[] = {
      {"PLU", PluTable},   {"Barcode", BarcodeTable}, {"Class", ClassTable},
      {"Dept", DeptTable}, {"Unit", UnitTable},       {"SCP", ScpTable},
      {"TR1", Tr1Table},   {"TC1", Tc1Table},         {"TS1", Ts1Table},
      {"Custom", CustomTable},
  };
  for (const Named &t : kTables) {
    if (t.name == name) return &t.table();
  }
  return nullptr;
}

}  // namespace vantrel
