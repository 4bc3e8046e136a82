// The flat tables by the names hosts give them, for the exports that take a
// table by name.
#pragma once

#include <string>
#include <string_view>

#include "protocol/transfer.h"

namespace vantrel {

// A table name as the exports compare it: lower case, without "_" and "-",
// so that "PLU", "plu" and "print_format" / "PrintFormat" name one table.
std::string CanonicalTableName(std::string_view name);

// Null for a name that is not one of "plu", "barcode", "class", "dept",
// "unit", "scp", "tr1", "tc1", "ts1" and "custom" (compared canonically).
const FlatTable *FlatTableNamed(std::string_view name);

}  // namespace vantrel
