// The record tables the tool reads and writes: for each, the library's C
// functions that move it; the fields that name its columns come from the
// library's description of the table of the same name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared.h"
#include "table_calls.h"
#include "vantrel/vantrel.h"

namespace vantrel::cli {

// The table's calls, and what the tool adds to them.
struct TableKind : common::TableCalls {
  std::string_view name;  // as typed on the command line, and as the library names it
  // Window variants, null where the library has none.
  int (*setWindow)(void *parent, int autoClose);
  int (*getWindow)(int n, void *parent, int autoClose);
  // An upload whose result 0 means failure and anything else success
  // (TS1 gives record numbers, -1 for none).
  bool getResultIsNumber = false;
};

// The flat tables: plu, barcode, class, dept, unit, scp, tr1, tc1, ts1 and
// custom. Null for any other name.
const TableKind *FindFlatTable(std::string_view name);
std::vector<std::string> FlatTableNames();

// The fields of the kind's records, as the library describes them now (the
// custom table's follow its loaded definition).
TableFields FieldsOf(const TableKind &kind);

// The kind's upload with n; true when it succeeded.
bool GetRecords(const TableKind &kind, KQ_Link *link, int n);
// Walks what the link read into records.
Records WalkUpload(const TableKind &kind, KQ_Link *link);

// Loads the custom table definition; a usage failure when the file does not
// load.
void LoadCustomDefinition(const std::string &path);

}  // namespace vantrel::cli
