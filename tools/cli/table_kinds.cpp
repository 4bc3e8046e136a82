/*
 * Keeps one list of the record tables the command line can name and runs their calls through
 * function pointers, so that callers need no code per table. A table is found by name, uploaded
 * with GetRecords and then collected with WalkUpload from the same link. The custom table's
 * definition has to be loaded before its fields are asked for, since they follow from it.
 */
#include "table_kinds.h"

#include "failure.h"

namespace vantrel::cli {

namespace {

#define VANTREL_CLI_TABLE(cliName, Suffix, Record, setW, getW, number) \
  TableKind { VANTREL_TABLE_CALLS(Suffix, Record), cliName, setW, getW, number }

const std::vector<TableKind> &Kinds() {
  // Built on the first call and not changed after, so the pointers FindFlatTable returns stay
  // valid.
  static const std::vector<TableKind> kinds = {
      VANTREL_CLI_TABLE("plu", PLU, PluRecord, KQ_SetPLU_Window, KQ_GetPLU_Window, false),
      VANTREL_CLI_TABLE("barcode", Barcode, BarcodeRecord, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("class", Class, ClassRecord, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("dept", Dept, DeptRecord, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("unit", Unit, UnitRecord, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("scp", SCP, ScpRecord, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("tr1", TR1, Tr1Record, nullptr, nullptr, false),
      VANTREL_CLI_TABLE("tc1", TC1, Tc1Record, KQ_SetTC1_Window, KQ_GetTC1_Window, false),
      VANTREL_CLI_TABLE("ts1", TS1, Ts1Record, KQ_SetTS1_Window, KQ_GetTS1_Window, true),
      VANTREL_CLI_TABLE("custom", Custom, CustomRecord, nullptr, nullptr, false),
  };
  return kinds;
}

#undef VANTREL_CLI_TABLE

}  // namespace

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

bool GetRecords(const TableKind &kind, KQ_Link *link, int n) {
  const int result = kind.get(link, n);
  // For ts1 a result of -1 is a success without records; for the other tables 1 alone is success.
  return kind.getResultIsNumber ? result != 0 : result == 1;
}

Records WalkUpload(const TableKind &kind, KQ_Link *link) {
  Records records{kind.recordSize, {}};
  const int count = kind.getFirst(link);
  for (int i = 0; i < count; ++i) {
    // The slot is added first so that getNext can write into it. On failure the unused slot is cut
    // off: with a count of 5 and the third call failing, two records remain.
    if (!kind.getNext(link, records.Add())) {
      records.bytes.resize(records.bytes.size() - kind.recordSize);
      break;
    }
  }
  return records;
}

TableFields FieldsOf(const TableKind &kind) { return common::FieldsOf(kind.name); }

void LoadCustomDefinition(const std::string &path) {
  if (!KQ_LoadCustom(path.c_str())) {
    throw UsageFailure(path + ": cannot read the custom table definition");
  }
}

}  // namespace vantrel::cli
