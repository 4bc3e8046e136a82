/*
 * Turns the table name a host gives into the matching flat table. The name is first folded to one
 * canonical spelling, then looked up in a fixed list.
 */
#include "tables/flat_tables.h"

#include <cctype>

#include "tables/barcode.h"
#include "tables/custom.h"
#include "tables/keyed_tables.h"
#include "tables/plu.h"
#include "tables/tc1.h"
#include "tables/ts1.h"

namespace vantrel {

std::string CanonicalTableName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '_' || c == '-') continue;
    // The inner cast keeps tolower defined for bytes above 0x7F, which a signed char would pass as
    // negative.
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

const FlatTable *FlatTableNamed(std::string_view name) {
  struct Named {
    std::string_view name;
    const FlatTable &(*table)();
  };
  // Names here must already be canonical, or no lookup can match them.
  static constexpr Named kTables[] = {
      {"plu", PluTable},   {"barcode", BarcodeTable}, {"class", ClassTable}, {"dept", DeptTable},
      {"unit", UnitTable}, {"scp", ScpTable},         {"tr1", Tr1Table},     {"tc1", Tc1Table},
      {"ts1", Ts1Table},   {"custom", CustomTable},
  };
  const std::string wanted = CanonicalTableName(name);
  for (const Named &t : kTables) {
    if (t.name == wanted) return &t.table();
  }
  return nullptr;
}

}  // namespace vantrel
