// The record tables the tool reads and writes: for each, the schema that
// names its columns and the library's C functions that move it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/schema.h"
#include "vantrel/vantrel.h"

namespace vantrel::cli {

struct TableKind {
  std::string_view name;         // as typed on the command line
  const TableSchema &(*schema)();
  std::size_t recordSize;
  int (*init)(void *record);
  int (*clear)(KQ_Link *link, int n);
  int (*setFirst)();
  int (*setNext)(const void *record);
  int (*set)(KQ_Link *link);
  int (*get)(KQ_Link *link, int n);  // > 0 or the table's own success value
  int (*getFirst)(KQ_Link *link);
  int (*getNext)(KQ_Link *link, void *record);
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

// A flat table's records and a record count, kept as raw bytes.
struct Records {
  std::size_t size = 0;
  std::vector<unsigned char> bytes;
  std::size_t Count() const { return size ? bytes.size() / size : 0; }
  void *At(std::size_t i) { return bytes.data() + i * size; }
  const void *At(std::size_t i) const { return bytes.data() + i * size; }
  void *Add() {
    bytes.resize(bytes.size() + size);
    return At(Count() - 1);
  }
};

// Walks what the link read into records.
Records WalkUpload(const TableKind &kind, KQ_Link *link);
// Empties the table's staging list and stages every record.
void Stage(const TableKind &kind, const Records &records);

// Loads the custom table definition into both the library and the column
// names; a usage failure when the file does not load.
void LoadCustomDefinition(const std::string &path);

}  // namespace vantrel::cli
