/*
 * Describes ten record tables as rows of function pointers and moves their records through these
 * without knowing a record's type. A caller looks a row up by name and passes it to the two
 * movers. For an upload, the row's get runs first and WalkUpload then collects what the link
 * holds; for a download, Stage fills the staging list first and the row's set then sends it.
 * Staging takes no link, so the list belongs to no particular connection.
 */
#include "table_kinds.h"

#include "failure.h"
#include "tables/barcode.h"
#include "tables/custom.h"
#include "tables/keyed_tables.h"
#include "tables/plu.h"
#include "tables/tc1.h"
#include "tables/ts1.h"

namespace vantrel::cli {

namespace {

// Adapts a table's family of C functions to untyped records.
#define VANTREL_CLI_TABLE(cliName, Suffix, Record, Schema, setW, getW, number)                 \
  TableKind {                                                                                 \
    cliName, Schema, sizeof(Record),                                                          \
        [](void *r) { return KQ_Init##Suffix(static_cast<Record *>(r)); },                   \
        [](KQ_Link *l, int n) { return KQ_Clear##Suffix(l, n); },                             \
        [] { return KQ_SetFirst##Suffix(); },                                                 \
        [](const void *r) { return KQ_SetNext##Suffix(static_cast<const Record *>(r)); },    \
        [](KQ_Link *l) { return KQ_Set##Suffix(l); },                                         \
        [](KQ_Link *l, int n) { return KQ_Get##Suffix(l, n); },                               \
        [](KQ_Link *l) { return KQ_GetFirst##Suffix(l); },                                    \
        [](KQ_Link *l, void *r) { return KQ_GetNext##Suffix(l, static_cast<Record *>(r)); }, \
        setW, getW, number                                                                    \
  }

// The list is built on the first call and not changed afterwards, so pointers to its elements stay
// good until the program ends. The lambdas capture nothing, which is what lets them convert to the
// plain function pointers of TableKind.
const std::vector<TableKind> &Kinds() {
  static const std::vector<TableKind> kinds = {
      VANTREL_CLI_TABLE("plu", PLU, PluRecord, PluSchema, KQ_SetPLU_Window, KQ_GetPLU_Window,
                        false),
      VANTREL_CLI_TABLE("barcode", Barcode, BarcodeRecord, BarcodeSchema, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("class", Class, ClassRecord, ClassSchema, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("dept", Dept, DeptRecord, DeptSchema, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("unit", Unit, UnitRecord, UnitSchema, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("scp", SCP, ScpRecord, ScpSchema, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("tr1", TR1, Tr1Record, Tr1Schema, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("tc1", TC1, Tc1Record, Tc1Schema, KQ_SetTC1_Window, KQ_GetTC1_Window,
                        false),
      VANTREL_CLI_TABLE("ts1", TS1, Ts1Record, Ts1Schema, KQ_SetTS1_Window, KQ_GetTS1_Window,
                        true),
      VANTREL_CLI_TABLE("custom", Custom, CustomRecord, CustomSchema, nullptr, nullptr, false),
  };
  return kinds;
}

#undef VANTREL_CLI_TABLE

}  // namespace

// Names are compared byte for byte, so "plu" is found and "PLU" gives null. The caller gets a
// pointer into the static list and must not free it.
const TableKind *FindFlatTable(std::string_view name) {
  for (const TableKind &kind : Kinds()) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

std::vector<std::string> FlatTableNames() {
  std::vector<std::string> names;
  for (const TableKind &kind : Kinds()) names.emplace_back(kind.name);
  return names;
}

// A count of 0 or below gives empty Records that still carry the record size. If getFirst reports
// 3 and the third getNext returns 0, the result holds 2 records.
Records WalkUpload(const TableKind &kind, KQ_Link *link) {
  Records records{kind.recordSize, {}};
  const int count = kind.getFirst(link);
  for (int i = 0; i < count; ++i) {
    // Add may move the buffer, so the pointer it returns is used for this one call and not kept.
    if (!kind.getNext(link, records.Add())) {
      // Add has already made room for the record that did not arrive. Without taking that slot
      // back, Count would include a record of zero bytes.
      records.bytes.resize(records.bytes.size() - kind.recordSize);
      break;
    }
  }
  return records;
}

// The records must have been built for this same kind, because At steps by their own size. Empty
// Records still reach setFirst, which leaves an empty list rather than the previous one.
void Stage(const TableKind &kind, const Records &records) {
  kind.setFirst();
  for (std::size_t i = 0; i < records.Count(); ++i) kind.setNext(records.At(i));
}

// The library is asked first, and a file it refuses leaves the tool's column names as they were,
// since the second load is then not tried.
void LoadCustomDefinition(const std::string &path) {
  // The library keeps the definition it sends by; the tool's copy of the
  // schema gives the column names.
  if (!KQ_LoadCustom(path.c_str()) || !LoadCustom(path.c_str())) {
    throw UsageFailure(path + ": cannot read the custom table definition");
  }
}

}  // namespace vantrel::cli
