// The keyed tables the fleet keeps, each with the library's C functions
// that move it. Every one of them is keyed by the 32-bit integer its record
// starts with (Number, SCP's Value1, the custom table's Id).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "table_calls.h"
#include "vantrel/vantrel.h"

namespace vantrel::fleet {

struct TableFunctions : common::TableCalls {
  std::string_view name;   // as typed: plu, barcode, class, dept, unit, scp, tr1, custom
  std::string_view code;   // on the wire
  const char *exportName;  // as the exports spell it: KQ_SetNext<exportName>
};

// Null for a name that is not a keyed table.
const TableFunctions *FindTable(std::string_view name);
const std::vector<TableFunctions> &KeyedTables();

inline int64_t KeyOfRecord(std::string_view bytes) {
  int32_t key = 0;
  if (bytes.size() >= sizeof key) std::memcpy(&key, bytes.data(), sizeof key);
  return key;
}

}  // namespace vantrel::fleet
